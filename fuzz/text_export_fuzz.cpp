// libFuzzer target: exports arbitrary bytes as a compiled word list (the
// text export of dict/text_export.h): DicWriteTextList into /dev/null, then
// DicExportWordList beside the file, whose text list is removed again. The
// session's code page (850, 1252, 37 or 813) comes from the last byte.
// Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it
// on a seed corpus written by fuzz/make_export_seeds.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "text/codepage.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/text_export.h"
#include "nlp.h"
#include "platform/platform.h"

namespace {

struct Fixture {
    nlp::NlpSession* session = nullptr;
    std::string directory;

    Fixture() {
        directory = "/tmp/nlp-export-fuzz-" + std::to_string(getpid());
        const std::string locks = directory + "-locks";
        nlp::platform::SetLockDirectoryForTest(locks.c_str());
        ::mkdir(directory.c_str(), 0700);
        NlpRequest request;
        std::memset(&request, 0, sizeof request);
        request.function = NLP_FN_OPEN_SESSION;
        request.codePage = 850;
        NlpEntry(&request);
        if (request.status == NLP_RC_OK) session = nlp::SesLookup(request.handle);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        std::filesystem::remove_all(directory + "-locks", ignored);
    }
};

constexpr uint32_t kCodePages[4] = {850, 1252, 37, 813};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (fixture.session == nullptr || size == 0) return 0;
    nlp::CpSelect(*fixture.session, kCodePages[data[size - 1] % 4]);
    const uint8_t kind = (size & 1) != 0 ? 4 : 5;

    const std::string path = fixture.directory + "/list.dic";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::FILE* compiled = std::fopen(path.c_str(), "rb");
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (compiled != nullptr && sink != nullptr) nlp::DicWriteTextList(sink, compiled, *fixture.session, kind);
    if (sink != nullptr) std::fclose(sink);

    if (compiled != nullptr) {
        char name[nlp::kMaxDictPath + 1];
        std::strcpy(name, path.c_str());
        if (nlp::DicExportWordList(*fixture.session, compiled, name, sizeof name, kind) == NLP_RC_OK) {
            std::remove(name);
        }
        std::fclose(compiled);
    }
    std::remove(path.c_str());
    fixture.session->error = nlp::ErrorLocation{};
    return 0;
}
