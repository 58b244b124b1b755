// The recording writer's cost per 20 ms block of 48 kHz stereo on the audio thread: with room on
// the disk, and with the disk refusing while every next part's name is taken (by files, or by
// named pipes at their temporaries' names), where the writer looks for a free name at each block.
// Each iteration is 10 s of audio (500 blocks): a five-hundredth of its time is one block.
#include "platform/audio/WavFile.h"
#include "platform/sys/FileSizeSignal.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBlock = 3840;
constexpr int kBlocksPerIteration = 500;

enum Taken { kNothingTaken = 0, kNamesTakenByFiles = 1, kPipesAtTheTemporaries = 2 };

class Folder {
public:
    Folder() {
        std::string pattern = "/tmp/lxq-wavbench.XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void BM_WavWriterBlock(benchmark::State& state) {
    plat::sys::RefuseWritesPastTheFileSizeLimit();
    const auto taken = static_cast<Taken>(state.range(0));
    Folder folder;
    if (taken != kNothingTaken) {
        for (int n = 2; n <= 9999; ++n) {
            const std::string name = folder.File("rec-" + std::to_string(n) + ".wav");
            if (taken == kNamesTakenByFiles) ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            else ::mkfifo((name + ".tmp").c_str(), 0600);
        }
    }
    plat::audio::WavWriter writer;
    writer.Open(folder.File("rec.wav"), plat::audio::MakePcmFormat(2, 16, 48000));
    const std::vector<char> block(kBlock, 1);
    writer.Write(block.data(), kBlock);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    if (taken != kNothingTaken) {
        // The part takes no more: the writer looks for the next part's name from here on.
        rlimit limit = before;
        limit.rlim_cur = sizeof(plat::audio::WavFileHeader) + kBlock + kBlock / 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (auto _ : state)
        for (int i = 0; i < kBlocksPerIteration; ++i) benchmark::DoNotOptimize(writer.Write(block.data(), kBlock));
    ::setrlimit(RLIMIT_FSIZE, &before);
    writer.Close();
    // Blocks a second: a million over it is the microseconds of one block.
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration);
}
BENCHMARK(BM_WavWriterBlock)->Arg(kNothingTaken)->Arg(kNamesTakenByFiles)->Arg(kPipesAtTheTemporaries)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
