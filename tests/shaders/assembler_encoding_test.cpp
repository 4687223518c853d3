/*
 * Checks the assembler's token stream word by word against fixed sequences, from single
 * instructions up to whole programs. tokens_after_prelude puts a snippet behind a shared set of
 * declarations, assembles the lot and cuts the declarations off again, so a case lists just the
 * tokens of its own lines. One table compares those tokens whole, a second looks only at the
 * opcode and length fields of the first token, and a third bypasses the prelude and compares
 * complete programs, header words included.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assembly_helpers.h"

namespace {

using wgc::dxbc::testing::assemble_source;
using Tokens = std::vector<std::uint32_t>;

// Declares one register of every kind the instructions below use.
const std::string kPrelude = R"(cs_5_0
.binding cb0, constants
.field cb0, a, uint
.field cb0, b, uint
.field cb0, c, uint
.binding t0, picture, float4
.binding u0, words, uint
.binding u1, texels, uint
dcl_constantbuffer cb0[1], immediateIndexed
dcl_resource_texture2d (float,float,float,float) t0
dcl_uav_structured u0, 4
dcl_uav_typed_texture2d (uint,uint,uint,uint) u1
dcl_input vThreadID.xy
dcl_temps 1
dcl_thread_group 1, 1, 1
)";

// Assembles the prelude alone to learn how many tokens it takes, then drops that many from the
// front of the full program. The cut relies on the snippet adding tokens only at the end; the
// total length at index 1 does change with the snippet, but it is cut off too.
Tokens tokens_after_prelude(const std::string& snippet) {
    std::size_t prelude = assemble_source(kPrelude).program.size();
    Tokens program = assemble_source(kPrelude + snippet).program;
    return Tokens(program.begin() + static_cast<std::ptrdiff_t>(prelude), program.end());
}

// The second word is the length of the whole program in tokens, the two header words included: 2 +
// 4 + 4 + 4 + 4 + 2 + 2 + 4 = 26. The .binding and .field lines add no tokens. A new declaration
// in the prelude changes this list and the length, while the snippet cases need no change.
TEST(DeclarationEncodingTest, MatchesCompilerOutput) {
    Tokens program = assemble_source(kPrelude).program;
    const Tokens expected = {
        0x00050050, 26,                                       //
        0x04000059, 0x00208E46, 0x00000000, 0x00000001,       // dcl_constantbuffer cb0[1], immediateIndexed
        0x04001858, 0x00107000, 0x00000000, 0x00005555,       // dcl_resource_texture2d (float x4) t0
        0x0400009E, 0x0011E000, 0x00000000, 0x00000004,       // dcl_uav_structured u0, 4
        0x0400189C, 0x0011E000, 0x00000001, 0x00004444,       // dcl_uav_typed_texture2d (uint x4) u1
        0x0200005F, 0x00020032,                               // dcl_input vThreadID.xy
        0x02000068, 0x00000001,                               // dcl_temps 1
        0x0400009B, 0x00000001, 0x00000001, 0x00000001,       // dcl_thread_group 1, 1, 1
    };
    EXPECT_EQ(program, expected);
}

// A snippet may hold several lines, and expected then lists their tokens in order: IfNonZero has
// three for if_nz and one for endif.
struct EncodingCase {
    const char* name;
    const char* snippet;
    Tokens expected;
};

// Token sequences of compiler output; where a register index or type differs from the compiled
// original, only that field was changed.
const EncodingCase kEncodingCases[] = {
    {"LoadTexture", "ld_indexable(texture2d)(float,float,float,float) r0.x, r0.xyzw, t0.xyzw",
     {0x8900002D, 0x800000C2, 0x00155543, 0x00100012, 0, 0x00100E46, 0, 0x00107E46, 0}},
    {"LoadTypedUav", "ld_uav_typed_indexable(texture2d)(uint,uint,uint,uint) r0.y, vThreadID.xyyy, u1.yxzw",
     {0x880000A3, 0x800000C2, 0x00111103, 0x00100022, 0, 0x00020546, 0x0011EE16, 1}},
    {"StoreStructured", "store_structured u0.x, r0.x, l(0), vThreadID.x",
     {0x080000A8, 0x0011E012, 0, 0x0010000A, 0, 0x00004001, 0, 0x0002000A}},
    {"StoreTyped", "store_uav_typed u1.xyzw, vThreadID.xyyy, r0.xyzw",
     {0x060000A4, 0x0011E0F2, 1, 0x00020546, 0x00100E46, 0}},
    {"IfNonZero", "if_nz r0.x\nendif", {0x0304001F, 0x0010000A, 0, 0x01000015}},
    {"LoopWithBreak", "loop\nbreakc_nz r0.w\nendloop", {0x01000030, 0x03040003, 0x0010003A, 0, 0x01000016}},
    {"CeilOfConstant", "round_pi r0.y, cb0[0].x", {0x06000042, 0x00100022, 0, 0x0020800A, 0, 0}},
    {"NegatedSource", "ftou r0.y, -cb0[0].x", {0x0700001C, 0x00100022, 0, 0x8020800A, 0x00000041, 0, 0}},
    {"AbsoluteSources", "add r0.x, |cb0[0].y|, -|cb0[0].zzzw|",
     {0x0B000000, 0x00100012, 0, 0x8020801A, 0x00000081, 0, 0, 0x80208EA6, 0x000000C1, 0, 0}},
    {"VectorImmediate", "mov r0.zw, l(0, 0, 0, 0)", {0x08000036, 0x001000C2, 0, 0x00004002, 0, 0, 0, 0}},
    {"FloatImmediate", "mul r0.xyzw, r0.xyzw, l(0.5, 0.5, 0.5, 0.5)",
     {0x0A000038, 0x001000F2, 0, 0x00100E46, 0, 0x00004002, 0x3F000000, 0x3F000000, 0x3F000000, 0x3F000000}},
    {"NullDestination", "imul null, r0.x, r0.x, l(3)",
     {0x08000026, 0x0000D000, 0x00100012, 0, 0x0010000A, 0, 0x00004001, 3}},
    {"ThreadIdSwizzle", "mov r0.xy, vThreadID.xyxx", {0x04000036, 0x00100032, 0, 0x00020046}},
    {"ThreeSources", "imad r0.x, vThreadID.y, cb0[0].x, vThreadID.x",
     {0x08000023, 0x00100012, 0, 0x0002001A, 0x0020800A, 0, 0, 0x0002000A}},
    {"Return", "ret", {0x0100003E}},
};

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, MatchesCompilerOutput) {
    EXPECT_EQ(tokens_after_prelude(GetParam().snippet), GetParam().expected);
}

// GoogleTest builds test names from these strings, so each must be unique within its table and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Instructions, EncodingTest, testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mnemonic doubles as the test name, so the table can hold each one only once.
struct OpcodeCase {
    const char* mnemonic;
    const char* operands;
    std::uint32_t opcode;
};

// The opcode numbers of the instruction-set reference, one instruction of each.
const OpcodeCase kOpcodeCases[] = {
    {"add", "r0.x, r0.x, r0.x", 0x00},      {"and", "r0.x, r0.x, r0.x", 0x01},
    {"ftou", "r0.x, r0.x", 0x1C},           {"iadd", "r0.x, r0.x, r0.x", 0x1E},
    {"ishl", "r0.x, r0.x, r0.x", 0x29},     {"mov", "r0.x, r0.x", 0x36},
    {"mul", "r0.x, r0.x, r0.x", 0x38},      {"or", "r0.x, r0.x, r0.x", 0x3C},
    {"round_pi", "r0.x, r0.x", 0x42},       {"ult", "r0.x, r0.x, r0.x", 0x4F},
    {"uge", "r0.x, r0.x, r0.x", 0x50},      {"umin", "r0.x, r0.x, r0.x", 0x54},
};

class OpcodeTest : public testing::TestWithParam<OpcodeCase> {};

// The low 11 bits of the first token hold the opcode, and the top byte is compared with the token
// count: add with three register operands gives 1 + 3 x 2 = 7. The two agree only while bit 31 is
// clear. An instruction with an extra opcode token sets that bit, as ld_indexable does with 0x89
// for 9 tokens, so it would not fit this table.
TEST_P(OpcodeTest, CarriesTheOpcodeNumber) {
    Tokens tokens = tokens_after_prelude(std::string(GetParam().mnemonic) + " " + GetParam().operands);
    // Stops here on an empty result, as the checks below read tokens[0].
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0] & 0x7FF, GetParam().opcode);
    EXPECT_EQ(tokens[0] >> 24, tokens.size());
}

INSTANTIATE_TEST_SUITE_P(Instructions, OpcodeTest, testing::ValuesIn(kOpcodeCases),
                         [](const auto& info) { return std::string(info.param.mnemonic); });

struct ProgramCase {
    const char* name;
    const char* source;
    Tokens shex;
};

// Whole programs whose compiled SHEX payload is known.
const ProgramCase kProgramCases[] = {
    {"EmptyShader",
     "cs_5_0\ndcl_globalFlags refactoringAllowed\ndcl_thread_group 1, 1, 1\nret\n",
     {0x00050050, 8, 0x0100086A, 0x0400009B, 1, 1, 1, 0x0100003E}},
    {"TypedStoreOfConstant",
     R"(cs_5_0
.binding u0, u, float4
.binding cb0, values
.field cb0, value, uint
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_uav_typed_texture2d (float,float,float,float) u0
dcl_input vThreadID.xy
dcl_thread_group 4, 4, 1
store_uav_typed u0.xyzw, vThreadID.xyyy, cb0[0].xxxx
ret
)",
     {0x00050050, 0x19, 0x0100086A, 0x04000059, 0x00208E46, 0, 1, 0x0400189C, 0x0011E000, 0, 0x00005555, 0x0200005F,
      0x00020032, 0x0400009B, 4, 4, 1, 0x070000A4, 0x0011E0F2, 0, 0x00020546, 0x00208006, 0, 0, 0x0100003E}},
};

class ProgramTest : public testing::TestWithParam<ProgramCase> {};

// Covers the header as well: EmptyShader has 2 header words, 1 token for the global flags, 4 for
// the thread group and 1 for ret, hence its length of 8.
TEST_P(ProgramTest, MatchesTheCompiledProgram) { EXPECT_EQ(assemble_source(GetParam().source).program, GetParam().shex); }

INSTANTIATE_TEST_SUITE_P(CompilerOutput, ProgramTest, testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
