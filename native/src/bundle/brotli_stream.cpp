/*
 * Decodes one brotli stream into a string that grows as the decoder asks for room and is then cut
 * to the bytes written; a stream that errs, ends early or has extra bytes after it gives nothing.
 */
#include "bundle/brotli_stream.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace vt::bundle {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view stream, std::size_t size_hint) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::string out(size_hint > 0 ? size_hint : 64, '\0');
    size_t in_left = stream.size();
    auto* in = reinterpret_cast<const uint8_t*>(stream.data());
    size_t written = 0;
    for (;;) {
        size_t out_left = out.size() - written;
        // The output pointer is taken again on each pass because the resize below can move the
        // buffer; `written` comes back from the room the decoder left unfilled.
        auto* next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
        auto result =
            BrotliDecoderDecompressStream(decoder.get(), &in_left, &in, &out_left, &next_out, nullptr);
        written = out.size() - out_left;
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // All input is passed at once, so bytes left over after the stream's end mean
                // stray data.
                if (in_left != 0) return std::nullopt;
                out.resize(written);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // Doubling from the hint: a hint of 100 for a 300-byte file grows to 200, then
                // 400, and the final resize cuts it to 300.
                out.resize(out.size() * 2);
                break;
            default:  // an error, or input that ends before the stream does
                return std::nullopt;
        }
    }
}

}  // namespace vt::bundle
