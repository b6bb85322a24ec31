#pragma once
// Whether this machine draws with a graphics processor or only in software.

namespace quarn {

// False where OpenGL can only fall back to a software rasteriser: no GPU
// render node that this user may open, or the graphics library told to draw
// in software (LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a software
// driver). Reads a folder listing and the environment; any thread.
bool gpu_rendering_available();

}  // namespace quarn
