// Turns the skin model's elements into controls: one row per element name, and the
// element's attributes applied in document order. Unknown elements are skipped (with their
// children) and unknown attributes ignored, each with a debug line.
#pragma once

#include <memory>
#include <string_view>

#include "toolkit/containers.h"
#include "toolkit/skin_model.h"

namespace toolkit {

std::unique_ptr<Control> CreateControlOfClass(std::wstring_view element);
// Builds the children of node into parent.
void BuildChildren(const SkinNode& node, Container& parent);

}  // namespace toolkit
