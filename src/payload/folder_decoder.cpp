// Decodes one folder (solid block) of a 7z archive as a stream of bytes, in order, through
// its coder chain.
#include "payload/folder_decoder.h"

#include <cstring>
#include <optional>
#include <thread>

#include <7zCrc.h>
#include <Bra.h>
#include <CpuArch.h>
#include <Delta.h>
#include <Lzma2DecMt.h>
#include <LzmaDec.h>

#include "payload/payload_memory.h"

namespace payload {

namespace {

// Method ids of the 7z format.
constexpr UInt32 kCopy = 0;
constexpr UInt32 kDelta = 3;
constexpr UInt32 kArm64 = 0xA;
constexpr UInt32 kRiscV = 0xB;
constexpr UInt32 kLzma2 = 0x21;
constexpr UInt32 kLzma = 0x30101;
constexpr UInt32 kBcj = 0x3030103;
constexpr UInt32 kBcj2 = 0x303011B;
constexpr UInt32 kPpc = 0x3030205;
constexpr UInt32 kIa64 = 0x3030401;
constexpr UInt32 kArm = 0x3030501;
constexpr UInt32 kArmThumb = 0x3030701;
constexpr UInt32 kSparc = 0x3030805;
constexpr UInt32 kPpmd = 0x30401;

constexpr size_t kInputPiece = 1 << 18;
constexpr size_t kOutputPiece = 1 << 18;
constexpr size_t kDefaultMultithreadBlockLimit = 64u << 20;

bool IsStreamingMain(UInt32 method) { return method == kCopy || method == kLzma || method == kLzma2; }

bool IsFilter(UInt32 method) {
    switch (method) {
    case kDelta: case kArm64: case kRiscV: case kBcj: case kPpc: case kIa64: case kArm: case kArmThumb: case kSparc:
        return true;
    default:
        return false;
    }
}

// Wider than what can stream: BCJ2 and PPMd are accepted too, but DecodeFolder sends them through
// DecodeWholeFolder.
bool IsKnownMethod(UInt32 method) {
    return IsStreamingMain(method) || IsFilter(method) || method == kBcj2 || method == kPpmd;
}

SRes ReadFolder(const CSzArEx& db, UInt32 index, CSzFolder& folder) {
    const CSzAr& ar = db.db;
    CSzData data;
    // The coder descriptions of all folders lie back to back; entry index and the one after it
    // bound this folder's slice. Parsing must use up the slice exactly, so leftover bytes count as
    // damaged data.
    data.Data = ar.CodersData + ar.FoCodersOffsets[index];
    data.Size = ar.FoCodersOffsets[index + 1] - ar.FoCodersOffsets[index];
    SRes result = SzGetNextFolderItem(&folder, &data);
    if (result != SZ_OK) return result;
    return data.Size == 0 ? SZ_OK : SZ_ERROR_DATA;
}

// One main coder reading the folder's one packed stream, and at most one filter after it.
bool IsStreamingChain(const CSzFolder& f) {
    if (f.NumPackStreams != 1 || f.PackStreams[0] != 0) return false;
    if (f.Coders[0].NumStreams != 1 || !IsStreamingMain(f.Coders[0].MethodID)) return false;
    if (f.NumCoders == 1) return f.NumBonds == 0;
    // The one bond must join the filter's input (stream 1) to the main coder's output (coder 0).
    // The same two coders listed in the opposite order do not match and take the whole-folder
    // path.
    return f.NumCoders == 2 && f.Coders[1].NumStreams == 1 && IsFilter(f.Coders[1].MethodID) && f.NumBonds == 1 &&
           f.Bonds[0].InIndex == 1 && f.Bonds[0].OutIndex == 0;
}

// The folder's one packed stream, read through the archive's seekable source.
class PackedInput {
public:
    PackedInput(ISeekInStream* stream, UInt64 offset, UInt64 size)
        : vt_{&PackedInput::ReadCallback}, stream_(stream), offset_(offset), left_(size) {}

    // Must succeed before the first Read. Later reads simply continue from the current position,
    // so nothing else may move the source while the folder is being decoded.
    SRes Begin() {
        Int64 position = static_cast<Int64>(offset_);
        SRes result = ISeekInStream_Seek(stream_, &position, SZ_SEEK_SET);
        if (result == SZ_OK && static_cast<UInt64>(position) != offset_) return SZ_ERROR_INPUT_EOF;
        return result;
    }
    // Up to *size bytes; 0 at the end of the packed stream or of the archive.
    SRes Read(Byte* buffer, size_t* size) {
        // Clamping to what is left keeps a decoder from running on into the bytes after this
        // packed stream, however much it asks for.
        if (*size > left_) *size = static_cast<size_t>(left_);
        if (*size == 0) return SZ_OK;
        SRes result = ISeekInStream_Read(stream_, buffer, size);
        if (result != SZ_OK) {
            *size = 0;
            return result;
        }
        // Zero bytes while some are still owed means the archive itself ended. left_ then stays
        // above zero, so AllRead remains false and the decoders can tell a truncated archive from
        // damaged data.
        if (*size == 0) cutShort_ = true;
        left_ -= *size;
        return SZ_OK;
    }
    bool AllRead() const { return left_ == 0; }
    // The archive ended inside the packed stream.
    bool CutShort() const { return cutShort_; }
    ISeqInStream* Sequential() { return &vt_; }

private:
    static SRes ReadCallback(ISeqInStreamPtr p, void* buffer, size_t* size) {
        return reinterpret_cast<PackedInput*>(const_cast<ISeqInStream*>(p))->Read(static_cast<Byte*>(buffer), size);
    }

    ISeqInStream vt_;  // first member: the decoder hands this address back
    ISeekInStream* stream_;
    UInt64 offset_;
    UInt64 left_;
    bool cutShort_ = false;
};

// Memory from kPayloadAlloc, released on every path.
class PayloadBuffer {
public:
    // The allocation may fail, so users test get() for null before touching the memory.
    explicit PayloadBuffer(size_t size) : data_(static_cast<Byte*>(ISzAlloc_Alloc(&kPayloadAlloc, size))) {}
    ~PayloadBuffer() { ISzAlloc_Free(&kPayloadAlloc, data_); }
    PayloadBuffer(const PayloadBuffer&) = delete;
    PayloadBuffer& operator=(const PayloadBuffer&) = delete;
    Byte* get() const { return data_; }

private:
    Byte* data_;
};

// Counts the bytes, and their CRC where the folder has one (an archive of several files
// usually keeps a CRC per file instead), on their way to the next sink.
class CheckedSink final : public ByteSink {
public:
    CheckedSink(ByteSink& next, bool withCrc) : next_(next), withCrc_(withCrc) {}
    bool Put(const Byte* data, size_t size) override {
        if (withCrc_) crc_ = CrcUpdate(crc_, data, size);
        total_ += size;
        return next_.Put(data, size);
    }
    UInt64 Total() const { return total_; }
    UInt32 Crc() const { return CRC_GET_DIGEST(crc_); }

private:
    ByteSink& next_;
    const bool withCrc_;
    UInt32 crc_ = CRC_INIT_VAL;
    UInt64 total_ = 0;
};

// Undoes a branch or delta filter on the way through. Converters leave the last few bytes
// of a piece for the next one (an instruction may straddle the two); the bytes left at the
// end of the folder go out unconverted, as the whole-block decoder leaves them.
class FilterSink final : public ByteSink {
public:
    // Only stores the pointer to the properties, so the archive's coder data must outlive the
    // filter. Init has to return SZ_OK before the first Put, since it allocates the buffer that
    // Put copies into.
    FilterSink(ByteSink& next, UInt32 method, const Byte* props, unsigned propsSize)
        : next_(next), method_(method), props_(props), propsSize_(propsSize) {}

    SRes Init() {
        buffer_ = static_cast<Byte*>(ISzAlloc_Alloc(&kPayloadAlloc, kOutputPiece));
        if (!buffer_) return SZ_ERROR_MEM;
        if (method_ == kDelta) {
            if (propsSize_ != 1) return SZ_ERROR_UNSUPPORTED;
            Delta_Init(deltaState_);
            return SZ_OK;
        }
        if (method_ == kArm64 || method_ == kRiscV) {
            if (propsSize_ == 4) pc_ = GetUi32(props_);
            else if (propsSize_ != 0) return SZ_ERROR_UNSUPPORTED;
            // The optional start address must fit the instruction alignment: 4 bytes for ARM64, 2
            // for RISC-V. A start of 0x1002 is thus refused for ARM64 (0x1002 & 3 is 2) but
            // accepted for RISC-V (0x1002 & 1 is 0).
            if (pc_ & (method_ == kArm64 ? 3 : 1)) return SZ_ERROR_UNSUPPORTED;
            return SZ_OK;
        }
        return propsSize_ == 0 ? SZ_OK : SZ_ERROR_UNSUPPORTED;
    }
    ~FilterSink() { ISzAlloc_Free(&kPayloadAlloc, buffer_); }

    // Works on a copy because the incoming bytes may lie in the LZMA window, where later matches
    // still refer to them unfiltered. With ARM64, a Put of 10 bytes converts and passes on 8 and
    // holds 2; a following Put of 6 fills the buffer to 8, and all of them go out.
    bool Put(const Byte* data, size_t size) override {
        if (method_ == kDelta) return PutDelta(data, size);
        while (size) {
            size_t piece = kOutputPiece - held_;
            if (piece > size) piece = size;
            memcpy(buffer_ + held_, data, piece);
            held_ += piece;
            data += piece;
            size -= piece;
            size_t done = static_cast<size_t>(Convert(buffer_, held_) - buffer_);
            // pc_ is the address of buffer_[0], and branch targets are computed from it, so it
            // advances by the converted bytes only. The held ones move to the front and keep their
            // address.
            pc_ += static_cast<UInt32>(done);
            if (done && !next_.Put(buffer_, done)) return false;
            // memmove, not memcpy: the held tail can overlap the place it moves to when few bytes
            // were converted.
            memmove(buffer_, buffer_ + done, held_ - done);
            held_ -= done;
        }
        return true;
    }
    // Needed once after the main coder has finished; without it the held bytes would be lost and
    // the size check would fail. For delta nothing is ever held, so this does nothing.
    bool Flush() { return held_ == 0 || next_.Put(buffer_, held_); }

private:
    // Delta works byte by byte from earlier output, which deltaState_ carries from one piece to
    // the next, so no tail has to be held back.
    bool PutDelta(const Byte* data, size_t size) {
        while (size) {
            size_t piece = size < kOutputPiece ? size : kOutputPiece;
            memcpy(buffer_, data, piece);
            // The property byte stores the distance less one: 0 means 1 byte back, 255 means 256.
            Delta_Decode(deltaState_, static_cast<unsigned>(props_[0]) + 1, buffer_, piece);
            if (!next_.Put(buffer_, piece)) return false;
            data += piece;
            size -= piece;
        }
        return true;
    }
    Byte* Convert(Byte* data, SizeT size) {
        switch (method_) {
        // The x86 converter also needs x86State_ carried between calls, because its decisions
        // depend on bytes just before the piece.
        case kBcj: return z7_BranchConvSt_X86_Dec(data, size, pc_, &x86State_);
        case kArm: return z7_BranchConv_ARM_Dec(data, size, pc_);
        case kArmThumb: return z7_BranchConv_ARMT_Dec(data, size, pc_);
        case kArm64: return z7_BranchConv_ARM64_Dec(data, size, pc_);
        case kRiscV: return z7_BranchConv_RISCV_Dec(data, size, pc_);
        case kPpc: return z7_BranchConv_PPC_Dec(data, size, pc_);
        case kSparc: return z7_BranchConv_SPARC_Dec(data, size, pc_);
        // Only IA-64 can arrive here: IsFilter limits the methods, and Put handles delta before it
        // reaches Convert.
        default: return z7_BranchConv_IA64_Dec(data, size, pc_);
        }
    }

    ByteSink& next_;
    UInt32 method_;
    const Byte* props_;
    unsigned propsSize_;
    Byte* buffer_ = nullptr;
    size_t held_ = 0;
    UInt32 pc_ = 0;
    UInt32 x86State_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
    Byte deltaState_[DELTA_STATE_SIZE];
};

SRes DecodeCopy(PackedInput& input, UInt64 unpackSize, ByteSink& sink) {
    PayloadBuffer buffer(kInputPiece);
    if (!buffer.get()) return SZ_ERROR_MEM;
    UInt64 left = unpackSize;
    for (;;) {
        size_t size = kInputPiece;
        RINOK(input.Read(buffer.get(), &size))
        if (size == 0) break;
        // Tested before the bytes are handed on, so the sink never receives more than the folder's
        // unpacked size.
        if (size > left) return SZ_ERROR_DATA;
        if (!sink.Put(buffer.get(), size)) return SZ_ERROR_WRITE;
        left -= size;
    }
    if (input.CutShort()) return SZ_ERROR_INPUT_EOF;
    return left == 0 ? SZ_OK : SZ_ERROR_DATA;
}

// LZMA through a dictionary-sized window (never larger than the folder): each stretch the
// decoder adds to the window goes to the sink before the window wraps over it.
SRes DecodeLzma(const Byte* props, unsigned propsSize, PackedInput& input, UInt64 unpackSize, ByteSink& sink) {
    CLzmaProps lzmaProps;
    RINOK(LzmaProps_Decode(&lzmaProps, props, propsSize))
    SizeT window = lzmaProps.dicSize;
    // Matches cannot reach back further than the folder's start, so a 64 MiB dictionary for a 1
    // MiB folder needs a window of only 1 MiB. The 4 KiB floor below also keeps the allocation
    // above zero for an empty folder.
    if (window > unpackSize) window = static_cast<SizeT>(unpackSize);
    if (window < (1u << 12)) window = 1u << 12;
    PayloadBuffer dictionary(window);
    PayloadBuffer in(kInputPiece);
    if (!dictionary.get() || !in.get()) return SZ_ERROR_MEM;

    CLzmaDec decoder;
    LzmaDec_CONSTRUCT(&decoder)
    RINOK(LzmaDec_AllocateProbs(&decoder, props, propsSize, &kPayloadAlloc))
    decoder.dic = dictionary.get();
    // The decoder allocates only its probability tables here; the window is lent to it. Hence
    // LzmaDec_FreeProbs at the end, while PayloadBuffer releases the window.
    decoder.dicBufSize = window;
    LzmaDec_Init(&decoder);

    SRes result = SZ_OK;
    UInt64 outLeft = unpackSize;
    size_t inPos = 0;
    size_t inLim = 0;
    for (;;) {
        // Refills only once the previous piece is used up, because the read overwrites the buffer
        // from its start.
        if (inPos == inLim && !input.AllRead()) {
            inLim = kInputPiece;
            inPos = 0;
            result = input.Read(in.get(), &inLim);
            if (result != SZ_OK) break;
        }
        // LzmaDec_DecodeToDic stops at the limit it is given and does not wrap by itself. Going
        // back to 0 is possible only because everything in the window has already gone to the
        // sink.
        if (decoder.dicPos == window) decoder.dicPos = 0;
        SizeT start = decoder.dicPos;
        SizeT room = window - start;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        // The last stretch is cut to what the folder still owes, and the decoder is told that the
        // stream should end there. With a 4096-byte window, 10000 bytes and ample input, the
        // passes yield 4096, 4096 and 1808, and only the third uses LZMA_FINISH_END.
        if (room >= outLeft) {
            room = static_cast<SizeT>(outLeft);
            finish = LZMA_FINISH_END;
        }
        SizeT inProcessed = inLim - inPos;
        ELzmaStatus status;
        result = LzmaDec_DecodeToDic(&decoder, start + room, in.get() + inPos, &inProcessed, finish, &status);
        inPos += inProcessed;
        SizeT produced = decoder.dicPos - start;
        outLeft -= produced;
        // Comes before the result is examined, so bytes decoded ahead of an error still reach the
        // sink.
        if (produced && !sink.Put(decoder.dic + start, produced)) {
            result = SZ_ERROR_WRITE;
            break;
        }
        if (result != SZ_OK) break;
        bool inputDone = inPos == inLim && input.AllRead();
        // An end mark is accepted only if it falls exactly where both the folder's bytes and the
        // packed stream end.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            if (outLeft != 0 || !inputDone) result = SZ_ERROR_DATA;
            break;
        }
        // Without a mark, both sides must be used up as well. If output is complete but input
        // remains, the loop runs again with room 0, which lets the decoder take in a trailing end
        // mark.
        if (outLeft == 0 && inputDone && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) break;
        // A pass that neither consumes nor produces anything would repeat forever, so it ends the
        // loop as an error.
        if (inProcessed == 0 && produced == 0) {
            result = input.CutShort() ? SZ_ERROR_INPUT_EOF : SZ_ERROR_DATA;
            break;
        }
    }
    LzmaDec_FreeProbs(&decoder, &kPayloadAlloc);
    return result;
}

// Hands the multithreaded decoder's output to a sink.
struct SinkOutStream {
    ISeqOutStream vt;  // first member: the decoder hands this address back
    ByteSink* sink;
    UInt64 total;

    static size_t Write(ISeqOutStreamPtr p, const void* data, size_t size) {
        SinkOutStream* self = reinterpret_cast<SinkOutStream*>(const_cast<ISeqOutStream*>(p));
        // Returning fewer bytes than offered is how this interface reports a failed write; the
        // decoder then stops. total therefore counts accepted bytes only.
        if (!self->sink->Put(static_cast<const Byte*>(data), size)) return 0;
        self->total += size;
        return size;
    }
};

// hardware_concurrency may answer 0 when the count is unknown, which becomes one thread. The cap
// of 4 also bounds memory, since each thread holds blocks of its own.
unsigned DecoderThreads() {
    unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores > 4 ? 4 : cores;
}

// LZMA2 through the SDK's multithreaded decoder: independent blocks (an archive packed in
// several blocks) decode on parallel threads into buffers of their own, and come out in
// order; a single block decodes on one thread through a dictionary-sized window.
SRes DecodeLzma2(const Byte* props, unsigned propsSize, PackedInput& input, UInt64 packSize, UInt64 unpackSize,
                 ByteSink& sink) {
    if (propsSize != 1) return SZ_ERROR_DATA;
    CLzma2DecMtHandle decoder = Lzma2DecMt_Create(&kPayloadAlloc, &kPayloadAlloc);
    if (!decoder) return SZ_ERROR_MEM;
    CLzma2DecMtProps settings;
    Lzma2DecMtProps_Init(&settings);
    settings.numThreads = DecoderThreads();
    settings.outBlockMax = MultithreadBlockLimit();
    // LZMA2 stores incompressible data with small headers, so a packed block can be slightly
    // larger than its contents; a sixteenth is added for that. An output limit of 64 MiB gives an
    // input limit of 68 MiB.
    settings.inBlockMax = settings.outBlockMax + settings.outBlockMax / 16;
    SinkOutStream out = {{&SinkOutStream::Write}, &sink, 0};
    UInt64 inProcessed = 0;
    int multithreaded = 0;
    // The 1 after the size asks for a stream that finishes exactly at unpackSize instead of merely
    // stopping there.
    SRes result = Lzma2DecMt_Decode(decoder, props[0], &settings, &out.vt, &unpackSize, 1, input.Sequential(),
                                    &inProcessed, &multithreaded, nullptr);
    // Destroyed before the result is examined, so none of the returns below has to release it.
    Lzma2DecMt_Destroy(decoder);
    // Once the archive has run out, whatever error the decoder gives is reported as end of input.
    if (result == SZ_ERROR_INPUT_EOF || (result != SZ_OK && input.CutShort())) return SZ_ERROR_INPUT_EOF;
    if (result != SZ_OK) return result;
    return out.total == unpackSize && inProcessed == packSize ? SZ_OK : SZ_ERROR_DATA;
}

SRes DecodeStreamingChain(const CSzArEx& db, UInt32 index, const CSzFolder& folder, ISeekInStream* stream,
                          ByteSink& sink) {
    const CSzAr& ar = db.db;
    const Byte* coderData = ar.CodersData + ar.FoCodersOffsets[index];
    UInt32 pack = ar.FoStartPackStreamIndex[index];
    UInt64 packSize = ar.PackPositions[pack + 1] - ar.PackPositions[pack];
    UInt64 unpackSize = SzAr_GetFolderUnpackSize(&ar, index);
    // With a filter, the main coder's output (coder 0) is the filter's input, of the same size.
    if (ar.CoderUnpackSizes[ar.FoToCoderUnpackSizes[index]] != unpackSize) return SZ_ERROR_DATA;

    const bool hasCrc = SzBitWithVals_Check(&ar.FolderCRCs, index);
    CheckedSink checked(sink, hasCrc);
    ByteSink* target = &checked;
    std::optional<FilterSink> filter;
    if (folder.NumCoders == 2) {
        const CSzCoderInfo& coder = folder.Coders[1];
        filter.emplace(checked, coder.MethodID, coderData + coder.PropsOffset, coder.PropsSize);
        RINOK(filter->Init())
        target = &*filter;
    }

    PackedInput input(stream, db.dataPos + ar.PackPositions[pack], packSize);
    RINOK(input.Begin())
    const CSzCoderInfo& main = folder.Coders[0];
    const Byte* props = coderData + main.PropsOffset;
    SRes result;
    switch (main.MethodID) {
    case kCopy:
        result = packSize == unpackSize ? DecodeCopy(input, unpackSize, *target) : SZ_ERROR_DATA;
        break;
    case kLzma: result = DecodeLzma(props, main.PropsSize, input, unpackSize, *target); break;
    default: result = DecodeLzma2(props, main.PropsSize, input, packSize, unpackSize, *target); break;
    }
    if (result != SZ_OK) return result;
    if (filter && !filter->Flush()) return SZ_ERROR_WRITE;
    if (checked.Total() != unpackSize) return SZ_ERROR_DATA;
    if (hasCrc && checked.Crc() != ar.FolderCRCs.Vals[index]) return SZ_ERROR_CRC;
    return SZ_OK;
}

// BCJ2 and PPMd: the SDK's decoder unpacks the folder whole (and checks its CRC); the
// bytes then go to the sink in pieces.
SRes DecodeWholeFolder(const CSzArEx& db, UInt32 index, ILookInStreamPtr look, ByteSink& sink) {
    UInt64 unpackSize = SzAr_GetFolderUnpackSize(&db.db, index);
    size_t size = static_cast<size_t>(unpackSize);
    // Catches folders too large for the address space: in a 32-bit build 5 GiB would shrink to 1
    // GiB in the cast and no longer match.
    if (size != unpackSize) return SZ_ERROR_MEM;
    // An empty folder still asks for one byte, so a null pointer can only mean that memory ran
    // out.
    PayloadBuffer block(size ? size : 1);
    if (!block.get()) return SZ_ERROR_MEM;
    RINOK(SzAr_DecodeFolder(&db.db, index, look, db.dataPos, block.get(), size, &kPayloadAlloc))
    for (size_t done = 0; done < size;) {
        size_t piece = size - done < kOutputPiece ? size - done : kOutputPiece;
        if (!sink.Put(block.get() + done, piece)) return SZ_ERROR_WRITE;
        done += piece;
    }
    return SZ_OK;
}

}  // namespace

// Looks at method ids only. A folder that passes can still fail in DecodeFolder, for instance over
// a filter's properties.
SRes CheckFolderCoders(const CSzArEx& db, UInt32 folder) {
    CSzFolder parsed;
    RINOK(ReadFolder(db, folder, parsed))
    for (UInt32 i = 0; i < parsed.NumCoders; ++i) {
        if (!IsKnownMethod(parsed.Coders[i].MethodID)) return SZ_ERROR_UNSUPPORTED;
    }
    return SZ_OK;
}

// A folder whose description cannot be parsed also answers false; DecodeFolder then reports the
// actual error.
bool FolderStreams(const CSzArEx& db, UInt32 folder) {
    CSzFolder parsed;
    return ReadFolder(db, folder, parsed) == SZ_OK && IsStreamingChain(parsed);
}

size_t MultithreadBlockLimit() {
    size_t limit = PayloadMemoryLimit();
    // A limit of 0 means none is set and gives the 64 MiB default; a limit of 400 MiB gives blocks
    // of 100 MiB.
    return limit ? limit / 4 : kDefaultMultithreadBlockLimit;
}

// Chooses the path with the same test as FolderStreams, so a caller that plans memory by that
// answer gets the path it expects. The two must stay in step.
SRes DecodeFolder(const CSzArEx& db, UInt32 folder, ISeekInStream* stream, ILookInStreamPtr look, ByteSink& sink) {
    CSzFolder parsed;
    RINOK(ReadFolder(db, folder, parsed))
    if (IsStreamingChain(parsed)) return DecodeStreamingChain(db, folder, parsed, stream, sink);
    return DecodeWholeFolder(db, folder, look, sink);
}

}  // namespace payload
