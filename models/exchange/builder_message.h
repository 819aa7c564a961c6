#pragma once
// A mesh builder as bytes: how the model importer's helper process hands
// its result back. The reader checks every count against the bytes that are
// there and every index against its list, so a damaged message gives an
// error and never a huge allocation or a builder with indices out of range.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "models/mesh_builder.h"

namespace zen::models {

std::vector<std::uint8_t> writeBuilderMessage(const MeshBuilder& builder);
// Replaces `builder` with the message's content; false (builder unchanged)
// and `error` set when the message is damaged.
bool readBuilderMessage(std::span<const std::uint8_t> message, MeshBuilder& builder, std::string* error);

}  // namespace zen::models
