// luachunk: compiles a Lua 5.2 source file (or rereads a compiled chunk) and writes it as a
// precompiled chunk in the layout of a chosen target, optionally stripped of debug data.
//
//   luachunk [-s] --size-t 4|8 -o OUT IN
//
// The host compiler's own dump has the host's size_t width. A 32-bit Windows target needs
// 4-byte size_t fields, and no 32-bit program can run on the build machine, so the chunk is
// parsed here and written again field by field in the target's layout.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

constexpr unsigned char kSignature[] = {0x1b, 'L', 'u', 'a'};
constexpr unsigned char kTail[] = {0x19, 0x93, '\r', '\n', 0x1a, '\n'};
constexpr size_t kHeaderSize = 18;
enum ConstantType : unsigned char { kNil = 0, kBoolean = 1, kNumber = 3, kString = 4 };

struct Layout {
    unsigned sizeT;  // width of string lengths, the only field that differs between targets
};

// Reads a chunk in the layout its own header announces.
class ChunkReader {
public:
    explicit ChunkReader(const std::vector<unsigned char>& bytes) : data_(bytes) {}

    Layout ReadHeader() {
        Need(kHeaderSize);
        const unsigned char* h = data_.data();
        if (memcmp(h, kSignature, 4) != 0) Fail("not a Lua chunk");
        if (h[4] != 0x52 || h[5] != 0) Fail("not a Lua 5.2 chunk");
        if (h[6] != 1 || h[7] != 4 || h[9] != 4 || h[10] != 8 || h[11] != 0)
            Fail("unsupported chunk layout (need little-endian, 4-byte int and instruction, double numbers)");
        if (h[8] != 4 && h[8] != 8) Fail("unsupported size_t width");
        if (memcmp(h + 12, kTail, sizeof kTail) != 0) Fail("damaged chunk header");
        layout_.sizeT = h[8];
        pos_ = kHeaderSize;
        return layout_;
    }
    int32_t Int() { int32_t v; Copy(&v, 4); if (v < 0) Fail("negative count"); return v; }
    int32_t SignedInt() { int32_t v; Copy(&v, 4); return v; }
    unsigned char Byte() { unsigned char c; Copy(&c, 1); return c; }
    std::string Bytes(size_t n) { Need(n); std::string s(reinterpret_cast<const char*>(&data_[pos_]), n); pos_ += n; return s; }
    // A dumped string: size_t length including the terminating zero, 0 for none.
    std::string String(bool* present) {
        uint64_t n = 0;
        Copy(&n, layout_.sizeT);
        *present = n != 0;
        return n ? Bytes(static_cast<size_t>(n)) : std::string();
    }
    bool AtEnd() const { return pos_ == data_.size(); }

private:
    void Need(size_t n) const { if (data_.size() - pos_ < n) Fail("truncated chunk"); }
    void Copy(void* out, size_t n) { Need(n); memcpy(out, &data_[pos_], n); pos_ += n; }
    [[noreturn]] static void Fail(const char* why) { throw std::runtime_error(why); }

    const std::vector<unsigned char>& data_;
    size_t pos_ = 0;
    Layout layout_{8};
};

class ChunkWriter {
public:
    ChunkWriter(Layout layout, bool strip) : layout_(layout), strip_(strip) {}

    void Header() {
        out_.insert(out_.end(), kSignature, kSignature + 4);
        const unsigned char fields[] = {0x52, 0, 1, 4, static_cast<unsigned char>(layout_.sizeT), 4, 8, 0};
        out_.insert(out_.end(), fields, fields + sizeof fields);
        out_.insert(out_.end(), kTail, kTail + sizeof kTail);
    }
    void Int(int32_t v) { Put(&v, 4); }
    void Byte(unsigned char c) { out_.push_back(c); }
    void Bytes(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void String(const std::string& s, bool present) {
        uint64_t n = present ? s.size() : 0;
        Put(&n, layout_.sizeT);
        Bytes(s);
    }
    bool strip() const { return strip_; }
    const std::vector<unsigned char>& bytes() const { return out_; }

private:
    void Put(const void* p, size_t n) {  // little-endian host: the low bytes come first
        const unsigned char* b = static_cast<const unsigned char*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    std::vector<unsigned char> out_;
    Layout layout_;
    bool strip_;
};

// Copies one function prototype (and its nested ones), field by field.
void CopyFunction(ChunkReader& in, ChunkWriter& out) {
    out.Int(in.SignedInt());  // line defined
    out.Int(in.SignedInt());  // last line defined
    out.Bytes(in.Bytes(3));   // parameters, vararg flag, stack size

    int32_t code = in.Int();
    out.Int(code);
    out.Bytes(in.Bytes(static_cast<size_t>(code) * 4));

    int32_t constants = in.Int();
    out.Int(constants);
    for (int32_t i = 0; i < constants; ++i) {
        unsigned char type = in.Byte();
        out.Byte(type);
        bool present = false;
        switch (type) {
            case kNil: break;
            case kBoolean: out.Byte(in.Byte()); break;
            case kNumber: out.Bytes(in.Bytes(8)); break;
            case kString: { std::string s = in.String(&present); out.String(s, present); break; }
            default: throw std::runtime_error("unknown constant type");
        }
    }
    int32_t protos = in.Int();
    out.Int(protos);
    for (int32_t i = 0; i < protos; ++i) CopyFunction(in, out);

    int32_t upvalues = in.Int();
    out.Int(upvalues);
    out.Bytes(in.Bytes(static_cast<size_t>(upvalues) * 2));

    // Debug data: source name, line info, local names and ranges, upvalue names.
    bool present = false;
    std::string source = in.String(&present);
    int32_t lines = in.Int();
    std::string lineInfo = in.Bytes(static_cast<size_t>(lines) * 4);
    int32_t locals = in.Int();
    std::vector<std::string> localData;
    for (int32_t i = 0; i < locals; ++i) {
        bool p = false;
        std::string name = in.String(&p);
        localData.push_back(name + in.Bytes(8));
    }
    int32_t upvalueNames = in.Int();
    std::vector<std::string> upNames;
    for (int32_t i = 0; i < upvalueNames; ++i) { bool p = false; upNames.push_back(in.String(&p)); }

    if (out.strip()) {
        out.String("", false);
        out.Int(0); out.Int(0); out.Int(0);
        return;
    }
    out.String(source, present);
    out.Int(lines);
    out.Bytes(lineInfo);
    out.Int(locals);
    for (const std::string& l : localData) {
        out.String(l.substr(0, l.size() - 8), true);
        out.Bytes(l.substr(l.size() - 8));
    }
    out.Int(upvalueNames);
    for (const std::string& n : upNames) out.String(n, true);
}

int DumpWriter(lua_State*, const void* p, size_t size, void* ud) {
    auto* out = static_cast<std::vector<unsigned char>*>(ud);
    const unsigned char* b = static_cast<const unsigned char*>(p);
    out->insert(out->end(), b, b + size);
    return 0;
}

// Compiles Lua source with the host interpreter and returns its (host-layout) dump.
std::vector<unsigned char> CompileSource(const std::vector<unsigned char>& source, const std::string& name) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua state");
    std::string chunkName = "@" + name;
    std::vector<unsigned char> dump;
    int status = luaL_loadbufferx(L, reinterpret_cast<const char*>(source.data()), source.size(),
                                  chunkName.c_str(), "t");
    std::string error = status ? lua_tostring(L, -1) : "";
    if (!status) lua_dump(L, DumpWriter, &dump);
    lua_close(L);
    if (status) throw std::runtime_error(error);
    return dump;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

int Usage() {
    fprintf(stderr, "usage: luachunk [-s] --size-t 4|8 -o OUT IN\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool strip = false;
    unsigned sizeT = 0;
    std::string output, input;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-s") strip = true;
        else if (a == "--size-t" && i + 1 < argc) sizeT = static_cast<unsigned>(atoi(argv[++i]));
        else if (a == "-o" && i + 1 < argc) output = argv[++i];
        else if (input.empty() && a[0] != '-') input = a;
        else return Usage();
    }
    if ((sizeT != 4 && sizeT != 8) || output.empty() || input.empty()) return Usage();

    try {
        std::vector<unsigned char> bytes = ReadFile(input);
        bool isChunk = bytes.size() >= 4 && memcmp(bytes.data(), kSignature, 4) == 0;
        std::vector<unsigned char> chunk = isChunk ? bytes : CompileSource(bytes, input);

        ChunkReader reader(chunk);
        reader.ReadHeader();
        ChunkWriter writer(Layout{sizeT}, strip);
        writer.Header();
        CopyFunction(reader, writer);
        if (!reader.AtEnd()) throw std::runtime_error("trailing bytes after the main function");

        std::ofstream f(output, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(writer.bytes().data()),
                static_cast<std::streamsize>(writer.bytes().size()));
        if (!f.flush()) throw std::runtime_error("cannot write " + output);
    } catch (const std::exception& e) {
        fprintf(stderr, "luachunk: %s: %s\n", input.c_str(), e.what());
        remove(output.c_str());
        return 1;
    }
    return 0;
}
