#include <malloc.h>
#include <vips/vips8>

#include <mutex>
#include <stdexcept>
#include <string>

#include "decoding/image_kind.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// Decoder warnings ("heifload: ignoring nclx profile", libpng's "not enough data") are about files the
// user cannot change; a file that really fails becomes an error line instead.
void drop_library_warning(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* /*message*/,
                          gpointer /*data*/) {}

}  // namespace

void init_image_decoding(const char* argv0) {
    static std::once_flag once;
    std::call_once(once, [argv0] {
        // A library never ends its caller: the front-end says why and ends as it sees fit.
        if (VIPS_INIT(argv0 != nullptr ? argv0 : "pairwick") != 0) {
            std::string why = vips_error_buffer();
            vips_error_clear();
            while (!why.empty() && why.back() == '\n') {
                why.pop_back();
            }
            throw std::runtime_error(why.empty() ? "cannot start libvips" : "cannot start libvips: " + why);
        }
        // Decoders allocate and free large blocks on every pool thread, and glibc's per-thread arenas
        // keep what was freed: on a mixed photo folder that nearly doubled a scan's peak memory. One
        // arena measured no slower. This is a policy for the whole process that calls it, the window's
        // included; a front-end that wants another sets its own after this call.
        mallopt(M_ARENA_MAX, 1);
        // The cache would hand back stale headers for a file replaced at the same path.
        vips_cache_set_max(0);
        // Our pool is the parallelism; one thread per operation keeps memory bounded.
        vips_concurrency_set(1);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        // Everything else is blocked so that no file, whatever its name or content, can reach a loader
        // that runs other programs or parses script-like formats (PDF, PostScript, SVG, ImageMagick's
        // delegates).
        for (const AllowedLoader& allowed : ALLOWED_LOADERS) {
            vips_operation_block_set(allowed.loader.data(), FALSE);
        }
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                        G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        g_log_set_handler("VIPS", levels, drop_library_warning, nullptr);
    });
}

}  // namespace pairwick
