// What the morphology-engine benchmarks on running text (coverage.cpp,
// morph_suggest.cpp) share: the languages with their code pages, the
// running words of a text with their counts, the engine dictionary through
// NlpEntry as a host has it, and the field's peer (Hunspell for Czech and
// Arabic, GNU Aspell for Tamil when libaspell-dev is there). Header only.
#ifndef NLP_BENCH_MORPH_BENCH_H
#define NLP_BENCH_MORPH_BENCH_H

#include <hunspell.hxx>
#ifdef NLP_BENCH_ASPELL
#include <aspell.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_common.h"

namespace bench {

struct MorphLanguage {
    const char* name{};
    const char* charset{};  // iconv's name of the engine's code page
    uint16_t codePage{};
    uint16_t languageId{};
    bool aspell{};  // the peer is Aspell, else Hunspell
};

inline const MorphLanguage kMorphLanguages[] = {
    {"cs", "ISO-8859-2", 912, NLP_LANG_CZECH, false},
    {"ar", "CP1256", 1256, NLP_LANG_ARABIC, false},
    {"ta", "UCS-2BE", NLP_CCSID_UCS2, NLP_LANG_TAMIL, true},
};

// The language named `name`, or null.
inline const MorphLanguage* FindMorphLanguage(const char* name) {
    for (const MorphLanguage& l : kMorphLanguages) {
        if (std::strcmp(name, l.name) == 0) return &l;
    }
    return nullptr;
}

// The engine dictionary in a session, asked in the language's code page.
class MorphEngine : public BenchSession {
public:
    bool Verify(const std::vector<std::string>& texts, const MorphLanguage& language, size_t batch,
                std::vector<uint16_t>& answers) const {
        return VerifyInBatches(
            texts.size(), batch, language.codePage, [&](size_t i) -> const std::string& { return texts[i]; }, answers,
            language.languageId);
    }

    // Code 2 on one word (`text` in the language's code page): the
    // candidates of the first group, in rank order, in the same code page.
    bool Suggest(const std::string& text, const MorphLanguage& language, std::vector<std::string>& out) {
        return SuggestFirstGroup(text, language.codePage, out, language.languageId);
    }
};

// The peer: Hunspell with an .aff and a .dic, or Aspell with a language.
class MorphPeer {
public:
    MorphPeer() = default;
    MorphPeer(const MorphPeer&) = delete;
    MorphPeer& operator=(const MorphPeer&) = delete;
    ~MorphPeer() {
#ifdef NLP_BENCH_ASPELL
        if (aspell_ != nullptr) delete_aspell_speller(aspell_);
#endif
    }

    // Hunspell reads `aff` and `dic`; Aspell takes the language's name.
    bool Open(const MorphLanguage& language, const char* aff, const char* dic) {
        if (!language.aspell) {
            if (aff == nullptr || dic == nullptr) return false;
            hunspell_ = std::make_unique<Hunspell>(aff, dic);
            name_ = "Hunspell";
            return true;
        }
#ifdef NLP_BENCH_ASPELL
        AspellConfig* config = new_aspell_config();
        aspell_config_replace(config, "lang", language.name);
        aspell_config_replace(config, "encoding", "utf-8");
        AspellCanHaveError* made = new_aspell_speller(config);
        delete_aspell_config(config);
        if (aspell_error_number(made) != 0) {
            std::fprintf(stderr, "error: aspell: %s\n", aspell_error_message(made));
            return false;
        }
        aspell_ = to_aspell_speller(made);
        name_ = "Aspell";
        return true;
#else
        std::fprintf(stderr, "error: built without libaspell-dev\n");
        return false;
#endif
    }

    bool Check(const std::string& utf8) const {
        if (hunspell_) return hunspell_->spell(utf8);
#ifdef NLP_BENCH_ASPELL
        return aspell_speller_check(aspell_, utf8.data(), static_cast<int>(utf8.size())) == 1;
#else
        return false;
#endif
    }

    // The peer's suggestions for `utf8`, in its order.
    std::vector<std::string> Suggest(const std::string& utf8) const {
        if (hunspell_) return hunspell_->suggest(utf8);
        std::vector<std::string> out;
#ifdef NLP_BENCH_ASPELL
        const AspellWordList* list = aspell_speller_suggest(aspell_, utf8.data(), static_cast<int>(utf8.size()));
        AspellStringEnumeration* each = aspell_word_list_elements(list);
        while (const char* word = aspell_string_enumeration_next(each)) out.emplace_back(word);
        delete_aspell_string_enumeration(each);
#endif
        return out;
    }

    const char* Name() const { return name_; }

private:
    std::unique_ptr<Hunspell> hunspell_;
#ifdef NLP_BENCH_ASPELL
    AspellSpeller* aspell_ = nullptr;
#endif
    const char* name_ = "";
};

}  // namespace bench

#endif  // NLP_BENCH_MORPH_BENCH_H
