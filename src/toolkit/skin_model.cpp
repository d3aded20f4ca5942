// Parses the layout and font files into the skin model with pugixml.
#include "toolkit/skin_model.h"

#include <pugixml.hpp>

#include <algorithm>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "toolkit/skin_values.h"

namespace toolkit {
namespace {

std::wstring Wide(const char* utf8) { return platform::Utf8ToWide(utf8); }


// Serves a single load. A method that returns false has set error first, and its callers pass the
// failure up; Include clears the error when it chooses to go on.
struct Parser {
    const SkinPackage& package;
    SkinModel& model;
    std::wstring error;
    // Runs on across included files, so including a file repeatedly cannot get round the element
    // limit.
    int nodes = 0;

    struct File {
        std::string path;
        std::vector<std::uint8_t> bytes;
        pugi::xml_document doc;
        std::vector<std::ptrdiff_t> lineStarts;  // byte offsets of the line ends, for line numbers
    };

    static int LineOf(const File& file, std::ptrdiff_t offset) {
        auto it = std::upper_bound(file.lineStarts.begin(), file.lineStarts.end(), offset - 1);
        return static_cast<int>(it - file.lineStarts.begin()) + 1;
    }

    bool Open(const std::string& path, File& file) {
        file.path = path;
        std::wstring why;
        if (!package.Read(path, file.bytes, &why)) { error = why; return false; }
        for (std::size_t i = 0; i < file.bytes.size(); ++i)
            if (file.bytes[i] == '\n') file.lineStarts.push_back(static_cast<std::ptrdiff_t>(i));
        // The line ends are collected before parsing so that a parse error can be given a line
        // number. Naming the encoding turns off pugixml's own detection.
        pugi::xml_parse_result r = file.doc.load_buffer(file.bytes.data(), file.bytes.size(),
                                                        pugi::parse_default, pugi::encoding_utf8);
        if (!r) {
            error = Wide(path.c_str()) + L" line " + std::to_wstring(LineOf(file, r.offset)) +
                    L": malformed XML (" + Wide(r.description()) + L")";
            return false;
        }
        return true;
    }

    void ReadFont(const File& file, const pugi::xml_node& node) {
        FontSpec f;
        // An id that does not parse becomes -1, and the font is dropped below. A size that does
        // not parse quietly becomes 12, while a number outside 1 to 512 also gets a debug line.
        f.id = ParseInt(Wide(node.attribute("id").value())).value_or(-1);
        f.face = Wide(node.attribute("name").value());
        f.size = ParseInt(Wide(node.attribute("size").value())).value_or(12);
        if (f.size <= 0 || f.size > 512) {
            platform::DebugLine(L"%hs line %d: font %d has an unusable size; 12 is used\r\n", file.path.c_str(),
                                LineOf(file, node.offset_debug()), f.id);
            f.size = 12;
        }
        f.bold = node.attribute("bold").as_bool();
        f.underline = node.attribute("underline").as_bool();
        f.italic = node.attribute("italic").as_bool();
        f.isDefault = node.attribute("default").as_bool();
        f.shared = node.attribute("shared").as_bool();
        if (f.id < 0) {
            platform::DebugLine(L"%hs line %d: a font without an id is skipped\r\n", file.path.c_str(),
                                LineOf(file, node.offset_debug()));
            return;
        }
        model.fonts.push_back(f);
    }

    // Copies an element and its children; Include and Font are handled where they stand.
    bool Convert(const File& file, const pugi::xml_node& xml, SkinNode& out, int depth, int includeDepth) {
        // Checked before descending, which bounds the recursion: the root is at depth 0, 64 is
        // still accepted and 65 fails.
        if (depth > kMaxSkinDepth) {
            error = Wide(file.path.c_str()) + L" line " + std::to_wstring(LineOf(file, xml.offset_debug())) +
                    L": elements nested deeper than " + std::to_wstring(kMaxSkinDepth) + L" levels";
            return false;
        }
        if (++nodes > kMaxSkinNodes) {
            error = Wide(file.path.c_str()) + L": more than " + std::to_wstring(kMaxSkinNodes) + L" elements";
            return false;
        }
        out.element = Wide(xml.name());
        out.line = LineOf(file, xml.offset_debug());
        for (const pugi::xml_attribute& a : xml.attributes())
            out.attributes.emplace_back(Wide(a.name()), Wide(a.value()));
        for (const pugi::xml_node& child : xml.children()) {
            // Text and comments between elements leave no trace in the model.
            if (child.type() != pugi::node_element) continue;
            std::string name = child.name();
            // Element names must match exactly here, unlike attribute names in Find.
            if (name == "Include") {
                if (!Include(file, child, out, depth, includeDepth)) return false;
            } else if (name == "Font") {
                ReadFont(file, child);
            } else {
                out.children.emplace_back();
                // The reference into children stays valid during the call, since the recursion
                // adds to the child's own list and not to this one.
                if (!Convert(file, child, out.children.back(), depth + 1, includeDepth)) return false;
            }
        }
        return true;
    }

    // Inserts the children of the included file's root where the Include stands. A missing
    // or broken include is skipped (the layout may still give a window).
    bool Include(const File& from, const pugi::xml_node& node, SkinNode& parent, int depth, int includeDepth) {
        std::string source = node.attribute("source").value();
        // The layout itself is at 0, so a chain of four included files opens and a fifth is
        // skipped. This also ends a file that includes itself.
        if (includeDepth >= kMaxIncludeDepth) {
            platform::DebugLine(L"%hs line %d: Include of %hs nested too deeply; skipped\r\n", from.path.c_str(),
                                LineOf(from, node.offset_debug()), source.c_str());
            return true;
        }
        File file;
        if (!Open(source, file)) {
            platform::DebugLine(L"%hs line %d: Include skipped: %s\r\n", from.path.c_str(),
                                LineOf(from, node.offset_debug()), error.c_str());
            // Already reported, and the load goes on, so the text must not linger as the reason of
            // the load.
            error.clear();
            return true;
        }
        pugi::xml_node root = file.doc.document_element();
        SkinNode holder;
        // depth is passed unchanged because the holder stands in for the parent: the included
        // elements then get depth + 1, like their new siblings. The included root's name and
        // attributes are dropped with the holder, but it counts as an element.
        if (!Convert(file, root, holder, depth, includeDepth + 1)) return false;
        for (SkinNode& child : holder.children) parent.children.push_back(std::move(child));
        return true;
    }
};

}  // namespace

// Returns the first match in document order, or null. The pointer refers into attributes and holds
// until that list changes.
const std::wstring* SkinNode::Find(const std::wstring& name) const {
    for (const auto& [key, value] : attributes)
        if (EqualsNoCase(key, name)) return &value;
    return nullptr;
}

bool LoadSkinModel(const SkinPackage& package, const std::string& layoutPath, SkinModel& model,
                   std::wstring* error) {
    model = SkinModel{};
    Parser parser{package, model, {}, 0};
    Parser::File file;
    bool ok = parser.Open(layoutPath, file);
    if (ok) {
        pugi::xml_node root = file.doc.document_element();
        if (!root || std::string(root.name()) != "Window") {
            parser.error = Wide(layoutPath.c_str()) + L": the root element is not Window";
            ok = false;
        } else {
            ok = parser.Convert(file, root, model.window, 0, 0);
        }
    }
    if (!ok) {
        platform::DebugLine(L"skin not loaded: %s\r\n", parser.error.c_str());
        if (error) *error = parser.error;
        // Clears what was read before the failure, so the caller gets an empty model rather than
        // half a tree.
        model = SkinModel{};
    }
    return ok;
}

}  // namespace toolkit
