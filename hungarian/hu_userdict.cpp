// The in-memory user dictionary (hungarian/hu_userdict.h): the multiset of
// words in the dictionary order, its node handles and the case rules.
#include "hungarian/hu_userdict.h"

#include "hungarian/hu_chartables.h"

namespace nlp::hu {

namespace {

bool IsApostrophe(char16_t u) { return u == 0x27 || u == 0x60 || u == 0x2018 || u == 0x2019 || u == 0x201B; }

// Holds a bare iterator and a pointer into the dictionary's own set, so the dictionary must
// outlive the handle. Inserting leaves existing handles valid; erasing an entry invalidates those
// that stand on it. Nothing checks bounds: the end position must not be read or stepped forward,
// nor the first stepped back.
class node_impl final : public XJUserDictNode {
public:
    node_impl(const userdict::Words& words, userdict::Words::const_iterator at) : words_(&words), at_(at) {}
    const std::u16string* value() const override { return &*at_; }
    XJUserDictNode& next() override {
        ++at_;
        return *this;
    }
    XJUserDictNode& prev() override {
        --at_;
        return *this;
    }
    bool equals(const XJUserDictNode& other) const override {
        // The cast is unchecked, so `other` must be a node_impl as well.
        const auto& o = static_cast<const node_impl&>(other);
        return words_ == o.words_ && at_ == o.at_;
    }
    std::unique_ptr<XJUserDictNode> clone() const override { return std::make_unique<node_impl>(*words_, at_); }

private:
    const userdict::Words* words_ = nullptr;
    userdict::Words::const_iterator at_;
};

}  // namespace

// Leading periods belong to the core, since the first loop steps over apostrophes only: "'90s.'"
// gives {1, 4}. The second loop stops at `start`, so a word of nothing but apostrophes yields an
// empty core instead of crossing over.
WordCore userdict_trim(const std::u16string& word) {
    size_t start = 0;
    while (start < word.size() && IsApostrophe(word[start])) ++start;
    size_t end = word.size();
    while (end > start && (word[end - 1] == u'.' || IsApostrophe(word[end - 1]))) --end;
    return {start, end};
}

// Words that differ only in case or trimmed marks are equivalent here, so "alma", "Alma" and
// "alma." sit side by side in the multiset and equal_range returns them together.
bool UserDictOrder::operator()(const std::u16string& a, const std::u16string& b) const {
    const WordCore ca = userdict_trim(a);
    const WordCore cb = userdict_trim(b);
    const size_t na = ca.end - ca.start;
    const size_t nb = cb.end - cb.start;
    const size_t n = na < nb ? na : nb;
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = to_lower(a[ca.start + i]);
        const char16_t y = to_lower(b[cb.start + i]);
        if (x != y) return x < y;
    }
    return na < nb;
}

bool userdict_matches(const std::u16string& q, const std::u16string& e) {
    const WordCore cq = userdict_trim(q);
    const WordCore ce = userdict_trim(e);
    // Also keeps the unsigned subtraction in the loop below from wrapping.
    if (cq.start < ce.start) return false;
    for (size_t i = 0; i < ce.start; ++i) {
        // Aligned to the core: the entry's marks are compared with the query's last leading marks,
        // so extra ones may stand further out.
        if (e[i] != q[cq.start - ce.start + i]) return false;
    }
    const size_t eTrail = e.size() - ce.end;
    if (q.size() - cq.end < eTrail) return false;
    for (size_t i = 0; i < eTrail; ++i) {
        // Here the marks right after the core count: entry "stb." accepts "stb.'" but not "stb".
        if (e[ce.end + i] != q[cq.end + i]) return false;
    }
    const size_t n = ce.end - ce.start;
    if (cq.end - cq.start != n) return false;
    // Two empty cores match once their marks do; the code below reads the first core unit.
    if (n == 0) return true;
    for (size_t i = 0; i < n; ++i) {
        if (to_lower(q[cq.start + i]) != to_lower(e[ce.start + i])) return false;
    }
    const bool firstSame = q[cq.start] == e[ce.start];
    const bool firstUpper = is_upper(q[cq.start]);
    bool restExact = true;
    // Means "no lower-case unit", so digits and hyphens do not spoil an all-capital form.
    bool restNotLower = true;
    for (size_t i = 1; i < n; ++i) {
        if (q[cq.start + i] != e[ce.start + i]) restExact = false;
        if (is_lower(q[cq.start + i])) restNotLower = false;
    }
    // Entry "Alma" accepts "ALMA" through the second test; entry "alma" refuses "aLMA".
    if (firstSame) return restExact || (firstUpper && restNotLower);
    // The first letters differ in case only: entry "alma" accepts "Alma" and "ALMA", while entry
    // "Alma" refuses "alma".
    return firstUpper && (restExact || restNotLower);
}

std::unique_ptr<XJUserDictNode> userdict::begin() const { return std::make_unique<node_impl>(words_, words_.begin()); }

std::unique_ptr<XJUserDictNode> userdict::end() const { return std::make_unique<node_impl>(words_, words_.end()); }

std::pair<std::unique_ptr<XJUserDictNode>, bool> userdict::insert(const std::u16string& word) {
    const auto range = words_.equal_range(word);
    for (auto it = range.first; it != range.second; ++it) {
        if (*it == word) return {std::make_unique<node_impl>(words_, it), false};
    }
    // A multiset inserts after the entries equivalent to the word.
    const auto at = words_.insert(range.second, word);
    return {std::make_unique<node_impl>(words_, at), true};
}

bool userdict::remove(const std::u16string& word) {
    const auto range = words_.equal_range(word);
    for (auto it = range.first; it != range.second; ++it) {
        if (*it == word) {
            // One erase is enough, because insert never stores an identical word twice.
            words_.erase(it);
            return true;
        }
    }
    return false;
}

bool userdict::remove_matching(const std::u16string& word) {
    auto [it, last] = words_.equal_range(word);
    bool erased = false;
    while (it != last) {
        if (userdict_matches(word, *it)) {
            // erase returns the following position, and `last` stays valid because a multiset
            // erase invalidates only the erased element.
            it = words_.erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    return erased;
}

bool userdict::contains(const std::u16string& word) const {
    const auto range = words_.equal_range(word);
    for (auto it = range.first; it != range.second; ++it) {
        if (*it == word) return true;
    }
    return false;
}

bool userdict::lookup(const std::u16string& word) const {
    // Searching the equivalents suffices because userdict_matches demands cores equal in lower
    // case, which is the order's own equivalence; loosening that rule would make this range miss
    // entries.
    const auto range = words_.equal_range(word);
    for (auto it = range.first; it != range.second; ++it) {
        if (userdict_matches(word, *it)) return true;
    }
    return false;
}

std::shared_ptr<XJUserDict> make_userdict(const char* name, uint32_t code_page) {
    (void)name;
    if (code_page != kHuUserDictCodePage) throw UnsupportedCodepageException();
    return std::make_shared<userdict>();
}

}  // namespace nlp::hu
