#include "shader_passes.h"

#include "block_grid.h"
#include "shader_bytecode.h"

namespace wgc::testing {

namespace {

constexpr std::uint32_t kChangeWordMarker = 0xA5A5A5A5;

// The values fill width, height, rectW and rectH in that order; a block is 32 by 32 pixels.
std::array<std::uint32_t, 4> diff_constants(std::uint32_t width, std::uint32_t height) {
    return {width, height, 32, 32};
}

// texStep is not read; the detector fills it with the value of buffWidth.
std::array<std::uint32_t, 4> reduce_constants(std::uint32_t width, std::uint32_t height) {
    // A frame 1920 pixels wide has 60 block columns and 2 words per row, so buffWidth is 2 and
    // texWidth is 60.
    BlockGrid grid = BlockGrid::of(width, height);
    return {grid.wordsPerRow, grid.rows, grid.columns, grid.wordsPerRow};
}

}  // namespace

// The shaders must be created from gpu_, since the parameter has been moved from by then; this
// works because gpu_ is declared before them.
ShaderPasses::ShaderPasses(Gpu gpu)
    : gpu_(std::move(gpu)),
      diff_(create_shader(gpu_, kDiffShader)),
      clear_(create_shader(gpu_, kClearShader)),
      reduce_(create_shader(gpu_, kReduceShader)) {}

std::vector<std::uint32_t> ShaderPasses::diff(const FramePair& frames, DXGI_FORMAT format, std::uint32_t marker) {
    std::uint32_t width = frames.width();
    std::uint32_t height = frames.height();
    auto current = create_frame_view(gpu_, width, height, frames.current());
    auto previous = create_frame_view(gpu_, width, height, frames.previous());
    UavTexture texels =
        create_uav_texture(gpu_, width, height, format, std::vector<std::uint32_t>(width * height, marker));
    auto constants = create_constants(gpu_, diff_constants(width, height));
    // The current frame has to come first: the shader reads rgb_new at t0 and rgb_old at t1. A
    // group of 16 by 16 threads, one per block, spans 512 pixels each way, so 1920x1080 takes 4 by
    // 3 groups.
    run_pass(gpu_, {diff_.get(), constants.get(), {current.get(), previous.get()}, {texels.view.get()},
                    ceil_div(width, 512), ceil_div(height, 512)});
    return read_texels(gpu_, texels.texture.get());
}

std::vector<std::uint32_t> ShaderPasses::reduce(std::uint32_t width, std::uint32_t height,
                                                const std::vector<std::uint32_t>& texels,
                                                std::uint32_t bufferWords, std::uint32_t marker) {
    UavTexture differences = create_uav_texture(gpu_, width, height, DXGI_FORMAT_R8_UINT, texels);
    UavBuffer words = create_word_buffer(gpu_, std::vector<std::uint32_t>(bufferWords, marker), bufferWords);
    auto constants = create_constants(gpu_, reduce_constants(width, height));
    // One group across is enough: its 16 threads stand for 16 words of 32 blocks, or 16384 pixels,
    // the widest texture.
    run_pass(gpu_, {reduce_.get(), constants.get(), {}, {differences.view.get(), words.view.get()}, 1,
                    ceil_div(height, 512)});
    return read_words(gpu_, words.buffer.get());
}

std::vector<std::uint32_t> ShaderPasses::clear(std::uint32_t bufferWords, std::uint32_t viewWords,
                                               std::uint32_t groups, std::uint32_t marker) {
    // The view may be shorter than the buffer. Direct3D drops writes past a view, so words from
    // viewWords on should come back as markers.
    UavBuffer words = create_word_buffer(gpu_, std::vector<std::uint32_t>(bufferWords, marker), viewWords);
    run_pass(gpu_, {clear_.get(), nullptr, {}, {words.view.get()}, groups, 1});
    return read_words(gpu_, words.buffer.get());
}

std::vector<std::uint32_t> ShaderPasses::detect(const FramePair& frames, DXGI_FORMAT differenceFormat) {
    std::uint32_t width = frames.width();
    std::uint32_t height = frames.height();
    BlockGrid grid = BlockGrid::of(width, height);
    auto current = create_frame_view(gpu_, width, height, frames.current());
    auto previous = create_frame_view(gpu_, width, height, frames.previous());
    UavTexture differences =
        create_uav_texture(gpu_, width, height, differenceFormat, std::vector<std::uint32_t>(width * height));
    UavBuffer words = create_word_buffer(gpu_, std::vector<std::uint32_t>(grid.words(), kChangeWordMarker), grid.words());
    auto diff_values = create_constants(gpu_, diff_constants(width, height));
    auto reduce_values = create_constants(gpu_, reduce_constants(width, height));

    run_pass(gpu_, {clear_.get(), nullptr, {}, {words.view.get()}, ceil_div(grid.words(), 16), 1});
    run_pass(gpu_, {diff_.get(), diff_values.get(), {current.get(), previous.get()}, {differences.view.get()},
                    ceil_div(width, 512), ceil_div(height, 512)});
    run_pass(gpu_, {reduce_.get(), reduce_values.get(), {}, {differences.view.get(), words.view.get()}, 1,
                    ceil_div(height, 512)});
    return read_words(gpu_, words.buffer.get());
}

}  // namespace wgc::testing
