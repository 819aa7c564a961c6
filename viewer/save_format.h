#pragma once
// The format Save As writes. The save dialog's filter chooses it, unless the
// name typed ends in the extension of a model format: then the name decides,
// so that a file named `knot.glb` always holds a glTF binary, whatever filter
// was left chosen. A name that ends in the extension of a format the viewer
// reads but does not write is refused rather than filled with another format.

#include <string>

namespace zen::viewer {

// The save dialog's filters: the three `.x` forms, then glTF and OBJ.
inline constexpr const char* kSaveFilter =
    "X Text (*.x)|*.x|X Binary (*.x)|*.x|X Compressed (*.x)|*.x|glTF Binary (*.glb)|*.glb|Wavefront OBJ (*.obj)|*.obj";

// In the order of kSaveFilter's filters.
enum class SaveFormat { XText, XBinary, XCompressed, GltfBinary, WavefrontObj };

struct SaveChoice {
  SaveFormat format = SaveFormat::XText;
  std::string refusal;  // why nothing may be written under that name; empty when it may
};

// The format for the path `fileName` as typed, with the dialog's filter
// `filterIndex` (1-based, as kSaveFilter lists them) chosen. An `.x` name
// keeps the `.x` form the filter names (text when the filter names another
// format); extensions are compared without regard to case.
SaveChoice chooseSaveFormat(const std::string& fileName, int filterIndex);

}  // namespace zen::viewer
