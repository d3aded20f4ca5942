// The element table of the layout file.
#include "toolkit/control_factory.h"

#include "platform/debug_output.h"
#include "toolkit/attribute_table.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/progress.h"
#include "toolkit/rich_edit.h"

namespace toolkit {
namespace {

// Builds a control tree from skin nodes by recursion. For each child node the element name selects
// a creation function from a table, the attributes are applied to the new control, its own
// children are built into it, and only then is it handed to its parent, which takes ownership.
template <typename T>
std::unique_ptr<Control> Make() { return std::make_unique<T>(); }

struct ElementRow {
    const wchar_t* element;
    std::unique_ptr<Control> (*create)();
};

// Several names may share a class: "Text" makes a Label, "CheckBox" an Option and "Edit" a
// RichEdit.
const ElementRow kElements[] = {
    {L"Control", Make<Control>},
    {L"Container", Make<Container>},
    {L"VerticalLayout", Make<VerticalLayout>},
    {L"HorizontalLayout", Make<HorizontalLayout>},
    {L"TabLayout", Make<TabLayout>},
    {L"Label", Make<Label>},
    {L"Text", Make<Label>},
    {L"Button", Make<Button>},
    {L"Option", Make<Option>},
    {L"CheckBox", Make<Option>},
    {L"Progress", Make<Progress>},
    {L"RichEdit", Make<RichEdit>},
    {L"Edit", Make<RichEdit>},
};

}  // namespace

// Returns null for a name not in the table, so callers must check before use.
std::unique_ptr<Control> CreateControlOfClass(std::wstring_view element) {
    for (const ElementRow& row : kElements)
        if (EqualsNoCase(row.element, element)) return row.create();
    return nullptr;
}

void BuildChildren(const SkinNode& node, Container& parent) {
    for (const SkinNode& child : node.children) {
        std::unique_ptr<Control> control = CreateControlOfClass(child.element);
        if (!control) {
            platform::DebugLine(L"skin line %d: unknown element %s skipped\r\n", child.line, child.element.c_str());
            continue;
        }
        for (const auto& [name, value] : child.attributes) {
            if (!control->SetAttribute(name, value))
                platform::DebugLine(L"skin line %d: attribute %s=\"%s\" of %s ignored\r\n", child.line, name.c_str(),
                                    value.c_str(), child.element.c_str());
        }
        // Child nodes of an element that is not a container are dropped here without a debug line.
        if (auto* box = dynamic_cast<Container*>(control.get())) BuildChildren(child, *box);
        // Must come last, as the move leaves control empty.
        parent.Add(std::move(control));
    }
}

}  // namespace toolkit
