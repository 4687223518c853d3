/*
 * Feeds faulty sources to the assembler and checks that each one throws an AssemblyError with the
 * expected line number and message. A table case adds its lines to a valid prelude, so the fault
 * lies in the added lines. The prelude leaves out dcl_thread_group, which lets a case supply a
 * good one, a bad one or none. A separate test drops the prelude to check the rule about the first
 * line.
 */
#include <gtest/gtest.h>

#include <string>

#include "assembly_error.h"
#include "assembly_helpers.h"

namespace {

using wgc::dxbc::AssemblyError;
using wgc::dxbc::testing::assemble_source;

// Lines 1 to 9; a case's own lines start at line 10.
const std::string kPrelude = R"(cs_5_0
.binding t0, picture, float4
.binding u0, words, uint
.binding u1, texels, uint
dcl_resource_texture2d (float,float,float,float) t0
dcl_uav_structured u0, 4
dcl_uav_typed_texture2d (uint,uint,uint,uint) u1
dcl_input vThreadID.xy
dcl_temps 2
)";

struct ErrorCase {
    const char* name;
    std::string lines;  // after the prelude
    int line;
    const char* message;
};

const ErrorCase kErrorCases[] = {
    {"UnknownOpcode", "dcl_thread_group 1, 1, 1\nfrobnicate r0.x\n", 11, "unknown opcode 'frobnicate'"},
    {"UnknownDeclaration", "dcl_sampler s0, mode_default\n", 10, "unknown declaration 'dcl_sampler'"},
    {"TempBeyondDeclared", "dcl_thread_group 1, 1, 1\nmov r2.x, l(0)\n", 11,
     "bad register 'r2.x': dcl_temps declares 2"},
    {"UnknownRegisterFile", "dcl_thread_group 1, 1, 1\nmov r0.x, q0.x\n", 11, "bad register 'q0.x'"},
    {"UndeclaredResource", "dcl_thread_group 1, 1, 1\nstore_structured u3.x, l(0), l(0), l(0)\n", 11,
     "'u3.x' is not declared"},
    {"ResourceOfTheWrongKind", "dcl_thread_group 1, 1, 1\nstore_uav_typed u0.xyzw, vThreadID.xyyy, r0.xxxx\n", 11,
     "'u0.xyzw' is not declared as a typed texture2d UAV"},
    {"TooFewOperands", "dcl_thread_group 1, 1, 1\nadd r0.x, r0.x\n", 11, "'add' takes 3 operands, 2 given"},
    {"TooManyOperands", "dcl_thread_group 1, 1, 1, 1\n", 10, "'dcl_thread_group' takes 3 operands, 4 given"},
    {"UndeclaredComponent", "dcl_thread_group 1, 1, 1\nmov r0.x, vThreadID.z\n", 11,
     "component z of vThreadID is not declared"},
    {"UnorderedWriteMask", "dcl_thread_group 1, 1, 1\nmov r0.yx, l(0)\n", 11, "bad write mask 'r0.yx'"},
    {"TwoComponentSource", "dcl_thread_group 1, 1, 1\nmov r0.xy, r1.xy\n", 11, "a source takes 1 or 4 components"},
    {"LoadOfTheWrongType",
     "dcl_thread_group 1, 1, 1\nld_indexable(texture2d)(uint,uint,uint,uint) r0.x, r1.xyzw, t0.xyzw\n", 11,
     "the return type does not match the declaration of 't0.xyzw'"},
    {"DeclarationAfterInstruction", "dcl_thread_group 1, 1, 1\nret\ndcl_temps 3\n", 12,
     "declarations must come before the first instruction"},
    {"UnclosedLoop", "dcl_thread_group 1, 1, 1\nloop\nret\n", 11, "'loop' is never closed"},
    {"EndifWithoutIf", "dcl_thread_group 1, 1, 1\nloop\nendif\n", 12, "'endif' without 'if_nz'"},
    {"BreakOutsideLoop", "dcl_thread_group 1, 1, 1\nbreakc_nz r0.x\n", 11, "'breakc_nz' outside a loop"},
    {"TooManyThreads", "dcl_thread_group 32, 32, 2\n", 10, "a thread group has 1 to 1024 threads"},
    {"NoThreadGroup", "ret\n", 10, "the shader has no dcl_thread_group"},
    {"UnnamedResource", "dcl_uav_structured u2, 4\ndcl_thread_group 1, 1, 1\n", 10, "u2 has no .binding"},
    {"NameOfTheWrongElement", ".binding u2, more, float4\ndcl_uav_structured u2, 4\ndcl_thread_group 1, 1, 1\n", 10,
     "the element type does not match the declaration of u2"},
};

class AssemblerErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(AssemblerErrorTest, NamesTheLineAndTheFault) {
    try {
        assemble_source(kPrelude + GetParam().lines);
        // Reached only when nothing was thrown; an exception of another type passes the handler
        // below and GoogleTest reports it as a failure.
        FAIL() << "assembled without an error";
    } catch (const AssemblyError& error) {
        EXPECT_EQ(error.line(), GetParam().line);
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(BadSources, AssemblerErrorTest, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssemblerErrorTest, RequiresTheShaderModelFirst) {
    try {
        assemble_source("\n// a comment\ndcl_temps 1\n");
        FAIL() << "assembled without an error";
    } catch (const AssemblyError& error) {
        EXPECT_EQ(error.line(), 3);
        EXPECT_STREQ(error.what(), "the source must begin with cs_5_0");
    }
}

}  // namespace
