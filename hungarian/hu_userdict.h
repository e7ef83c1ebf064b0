// The in-memory user dictionaries of the Hungarian engine (odd handles 51
// to 69 of the route, hungarian/hu_route.cpp): a sorted multiset of UTF-16
// words behind the interface XJUserDict, with the node handles of
// XJUserDictNode. The order ignores leading apostrophes, trailing periods
// and apostrophes, and letter case; lookups follow the case rules below,
// which the checker adapter (hungarian/hu_engine.cpp) applies to every
// check and suggestion with the dictionaries attached to it.
#ifndef NLP_HUNGARIAN_HU_USERDICT_H
#define NLP_HUNGARIAN_HU_USERDICT_H

#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace nlp::hu {

// The one code page a user dictionary holds its words in.
constexpr uint32_t kHuUserDictCodePage = 10646;

// The core of a word: leading U+0027, U+0060, U+2018, U+2019 and U+201B
// stepped over, trailing periods and those apostrophes dropped.
struct WordCore {
    size_t start = 0;
    size_t end = 0;
};
WordCore userdict_trim(const std::u16string& word);

// Strict weak order of the dictionary: the cores, compared unit by unit
// in lower case; a proper prefix is smaller.
struct UserDictOrder {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

// True when the query `q` matches the entry `e`: the same core without
// regard to case and, of the entry's leading and trailing apostrophes and
// periods, at least those, unit for unit. A lower-case entry accepts its
// capitalised and all-capital forms; a capitalised one, or one with inner
// capitals, its all-capital form.
bool userdict_matches(const std::u16string& q, const std::u16string& e);

// A position in a dictionary; the receiver of a handle deletes it.
class XJUserDictNode {
public:
    virtual const std::u16string* value() const = 0;
    virtual XJUserDictNode& next() = 0;
    virtual XJUserDictNode& prev() = 0;
    // Same dictionary and same position (handles of one dictionary only).
    virtual bool equals(const XJUserDictNode& other) const = 0;
    virtual std::unique_ptr<XJUserDictNode> clone() const = 0;
    virtual ~XJUserDictNode() = default;
};

class XJUserDict {
public:
    virtual ~XJUserDict() = default;
    virtual uint32_t codepage() const = 0;
    virtual std::unique_ptr<XJUserDictNode> begin() const = 0;
    virtual std::unique_ptr<XJUserDictNode> end() const = 0;
    // Inserts `word` after its equivalents; a handle at the entry identical
    // to it and false when there is one already. Throws std::bad_alloc.
    virtual std::pair<std::unique_ptr<XJUserDictNode>, bool> insert(const std::u16string& word) = 0;
    // Erases the first entry identical to `word`.
    virtual bool remove(const std::u16string& word) = 0;
    // Erases every entry that `word` matches by the case rules.
    virtual bool remove_matching(const std::u16string& word) = 0;
    // An entry identical to `word` exists.
    virtual bool contains(const std::u16string& word) const = 0;
    // An entry exists that `word` matches by the case rules.
    virtual bool lookup(const std::u16string& word) const = 0;
    virtual void clear() = 0;
    virtual uint32_t size() const = 0;
};

class userdict final : public XJUserDict {
public:
    using Words = std::multiset<std::u16string, UserDictOrder>;

    uint32_t codepage() const override { return kHuUserDictCodePage; }
    std::unique_ptr<XJUserDictNode> begin() const override;
    std::unique_ptr<XJUserDictNode> end() const override;
    std::pair<std::unique_ptr<XJUserDictNode>, bool> insert(const std::u16string& word) override;
    bool remove(const std::u16string& word) override;
    bool remove_matching(const std::u16string& word) override;
    bool contains(const std::u16string& word) const override;
    bool lookup(const std::u16string& word) const override;
    void clear() override { words_.clear(); }
    uint32_t size() const override { return static_cast<uint32_t>(words_.size()); }

private:
    Words words_;
};

class UnsupportedCodepageException : public std::exception {
public:
    const char* what() const noexcept override { return "Unsupported code page"; }
};

// A new, empty dictionary with its first owner (the last owner deletes
// it). The name is not used; any code page but 10646 throws
// UnsupportedCodepageException.
std::shared_ptr<XJUserDict> make_userdict(const char* name, uint32_t code_page);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_USERDICT_H
