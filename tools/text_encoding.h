// Text of the public data files the tools read (libhyphen patterns,
// Hunspell dictionaries): whole files, their character sets converted to
// UTF-8 with iconv, and UTF-8 to and from code points.
#ifndef NLP_TOOLS_TEXT_ENCODING_H
#define NLP_TOOLS_TEXT_ENCODING_H

#include <string>

namespace nlp::tools {

// The bytes of `path`; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string* out);

// `bytes` in `charset` (an iconv name; empty or "UTF-8": as they are) as
// UTF-8; false when the set is unknown or a byte does not convert.
bool ToUtf8(const std::string& charset, const std::string& bytes, std::string* out);

// Decodes UTF-8 into code points; false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::u32string* out);

std::string EncodeUtf8(const std::u32string& text);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_TEXT_ENCODING_H
