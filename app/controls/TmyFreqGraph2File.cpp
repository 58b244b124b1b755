// The spectrum graph's file (its range and all its lines, byte for byte as GraphFileFormat.h
// lays it out) and printing.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>

#include "app/controls/GraphFileFormat.h"
#include "app/controls/TmyFreqGraph2.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/PlainFileInput.h"

namespace lxq {

namespace {

// A file whose records disagree with its own range, or that ends early, is refused whole.
struct LoadedGraph {
    GraphFileHeader header{};
    std::vector<GraphFileLine> records;
    std::vector<std::vector<std::int16_t>> samples;
};

// Reads exactly n bytes, or answers false at the end of the file or on an error.
bool ReadExactly(std::istream& in, void* to, std::size_t n) {
    in.read(static_cast<char*>(to), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

// The header first, checked before anything else is read, then only what it announces: a file
// that is not a graph (a device, a huge file) costs one header's read, and a forged one no more
// memory than its samples are long.
bool ReadGraphFile(std::istream& in, LoadedGraph& out) {
    GraphFileHeader& h = out.header;
    if (!ReadExactly(in, &h, sizeof h)) return false;
    if (std::memcmp(h.signature, kGraphFileSignature, sizeof h.signature) != 0) return false;
    if (h.lineCount < 0 || h.lineCount > kGraphFileMaxLines) return false;
    // The range the graph can take, cut into whole steps as the graph saves it.
    const std::int64_t steps = TmyFreqGraph2::RangeSteps(h.start, h.stop, h.step);
    if (steps == 0 || TmyFreqGraph2::RangeStop(h.start, steps, h.step) != h.stop) return false;
    out.records.resize(static_cast<std::size_t>(h.lineCount));
    for (GraphFileLine& r : out.records) {
        if (!ReadExactly(in, &r, sizeof r)) return false;
        if (r.lineType > 4 || r.capacity != steps + 1 || r.filled < 0 || r.filled > r.capacity + 1)
            return false;
    }
    // Each line's samples grow as they are read, a bounded piece at a time: a capacity that the
    // file does not hold costs no more memory than the file's own size.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    for (const GraphFileLine& r : out.records) {
        const std::size_t count = static_cast<std::size_t>(r.capacity) + 1;
        std::vector<std::int16_t>& s = out.samples.emplace_back();
        while (s.size() < count) {
            const std::size_t have = s.size();
            const std::size_t piece = std::min(kPiece, count - have);
            s.resize(have + piece);
            if (!ReadExactly(in, s.data() + have, piece * sizeof(std::int16_t))) return false;
        }
    }
    return true;
}

} // namespace

int TmyFreqGraph2::SaveToFile(const std::string& fileName,
                              const std::uint8_t (&callerBlock)[32]) const {
    std::string bytes;
    const auto append = [&bytes](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    };
    GraphFileHeader h{};
    std::memcpy(h.signature, kGraphFileSignature, sizeof h.signature);
    h.lineCount = GetLinesCount();
    h.start = start_;
    h.stop = stop_;
    h.step = step_;
    std::memcpy(h.callerBlock, callerBlock, sizeof h.callerBlock);
    append(&h, sizeof h);
    for (const auto& line : lines_) {
        GraphFileLine r{};
        r.colour = static_cast<std::int32_t>(line->colour);
        r.lineType = static_cast<std::uint8_t>(line->lineType);
        r.capacity = line->capacity;
        r.filled = line->filled;
        r.position = line->position;
        std::memcpy(r.name, line->name, sizeof r.name);
        std::memcpy(r.unit, line->unit, sizeof r.unit);
        r.shown = line->shown;
        append(&r, sizeof r);
    }
    for (const auto& line : lines_) append(line->samples.data(), line->samples.size() * sizeof(std::int16_t));
    // A failed save keeps the old file.
    return plat::sys::WriteFileAtomically(fileName, bytes) ? 1 : 0;
}

int TmyFreqGraph2::LoadFromFile(const std::string& fileName, std::uint8_t (&callerBlock)[32]) {
    // Only a plain file is read: a named pipe or a device at the name neither holds the panel nor
    // feeds it without end.
    plat::sys::PlainFileInput in(fileName);
    if (!in.IsOpen()) return 0;
    LoadedGraph g;
    if (!ReadGraphFile(in, g)) return 0;
    std::memcpy(callerBlock, g.header.callerBlock, sizeof callerBlock);
    ClearGraph();
    SetRange(g.header.start, g.header.stop, g.header.step);
    for (std::size_t k = 0; k < g.records.size(); ++k) {
        const GraphFileLine& r = g.records[k];
        auto line = std::make_unique<TmyGraphLine2>();
        line->colour = static_cast<TColor>(r.colour);
        line->lineType = static_cast<TmyGraphLineType>(r.lineType);
        line->capacity = r.capacity;
        line->filled = r.filled;
        line->position = r.position;
        std::memcpy(line->name, r.name, sizeof line->name);
        std::memcpy(line->unit, r.unit, sizeof line->unit);
        line->name[31] = line->unit[31] = '\0';
        line->samples = std::move(g.samples[k]);
        line->shown = 0; // the owner decides which loaded lines to show
        lines_.push_back(std::move(line));
    }
    SetZoom(1);
    GetFontSizes();
    return 1;
}

bool TmyFreqGraph2::Print() {
    // There is no print service on this platform: the print job cannot begin, which is reported
    // as for any print failure, and the control is left as it was.
    image_->DisableRedraw();
    const bool topLabel = showTopLabel_;
    const int fontHeight = Font().Height();
    plat::sys::ShowMessageBox(0, "No valid printer found", "Q7 spectrum scope",
                              plat::sys::kMbOk | plat::sys::kMbTopMost);
    showTopLabel_ = topLabel;
    Font().SetHeight(fontHeight);
    image_->EnableRedraw();
    StandUp();
    return true;
}

} // namespace lxq
