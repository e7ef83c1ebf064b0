/*
 * A small host program: tokenises text given on the command line or on
 * standard input and prints each sentence's tokens with their kinds,
 * texts and properties.
 *
 *   nlp_host [function-code] [text...]   (default 0x103: sentences with
 *                                         post-processing; 0x102 without;
 *                                         0x101 the plain token chain)
 *
 * The output buffer is kept small on purpose: when it fills (status 76) or
 * the step limit stops a request (71), the host prints what it got and
 * continues the request (continuation flag 1) while more is to come.
 *
 *   nlp_host verify <dictionary-file> [text...]
 *
 * opens the dictionary file, splits the text (the arguments, else standard
 * input) into words and verifies them as word lists, one request per batch
 * of records, printing each word with its status: "ok", "unknown" or the
 * status number. It exits 0 when the session, the dictionary and every
 * request answered as expected, whatever the words' statuses.
 *
 *   nlp_host suggest <dictionary-file> [text...]
 *
 * verifies the words the same way and asks for corrections of each unknown
 * word, printed after it: "teh unknown -> the, ten" ("-> none" when the
 * dictionary offers nothing).
 *
 *   nlp_host hyphenate <dictionary-file> [text...]
 *
 * hyphenates each word and prints it with its hyphenation points as '-'
 * ("hy-phen-a-tion"), the word unchanged with "(no breaks)" when the answer
 * holds none, or "unknown".
 *
 *   nlp_host proof <dictionary-file> [text...]
 *
 * proof-reads the text (one text segment per line) with the dictionary and
 * prints each problem it reports: "line:column word -> up to five
 * corrections", and the word's base forms when the dictionary can analyse
 * words. The results come in several calls when the text is long (the
 * output buffer is small on purpose); they are copied out before the host
 * asks for corrections, since a chain lives only until the next request.
 *
 *   nlp_host lookup|info|related <dictionary-file> [text...]
 *
 * asks the lookup services about each word: "lookup" prints its analyses
 * ("walked -> walk VV [PAST PPRT]", several separated by "; "), "info" the
 * cells of each of its paradigms ("walks: VV 1 walk [INF ] 2 walks [3SG ]
 * ..."), "related" its related entries ("car: auto automobile machine
 * motorcar | railcar"); "unknown" when no dictionary knows the word, else
 * the status number.
 */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nlp.h"

enum { kOutputSize = 2048, kStepLimit = 4 };

static const char kUsage[] =
    "usage: nlp_host [0x101|0x102|0x103] [text...]\n"
    "       nlp_host verify|suggest|hyphenate|proof|lookup|info|related <dictionary-file> [text...]\n"
    "\n"
    "Tokenises the text (the arguments, else standard input) with the function code (default 0x103)\n"
    "and prints each sentence's tokens; in a mode, opens the dictionary and prints, for each word of\n"
    "the text, what the mode asks: its status, corrections, hyphenation points, the problems of\n"
    "proof-reading, its analyses, the cells of its paradigms or its related entries.\n"
    "\n"
    "  -h, --help  print this and exit\n";

/* Answers 2, the status of a bad command line, after one line on standard
 * error. */
static int usage_error(const char *problem, const char *argument) {
    fprintf(stderr, "nlp_host: %s %s (see nlp_host --help)\n", problem, argument);
    return 2;
}

static int is_help(const char *argument) { return strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0; }

static const char *kind_name(uint16_t kind) {
    switch (kind) {
        case NLP_TOK_KIND_TEXT: return "text";
        case NLP_TOK_KIND_LINE_END: return "line end";
        case NLP_TOK_KIND_SENTENCE: return "sentence";
        case NLP_TOK_KIND_BREAK: return "marker 4";
        case NLP_TOK_KIND_MARKER_5: return "marker 5";
        case NLP_TOK_KIND_MARKER_6: return "marker 6";
        case NLP_TOK_KIND_SHIFT: return "shift";
        default: return "other";
    }
}

/* Prints one token: kind, text, trailing blanks and properties. */
static void print_token(uint16_t handle, uint16_t token) {
    uint16_t kind = 0, blanks = 0, content = 0;
    char text[256];
    NlpGetTokenType(handle, token, &kind);
    NlpGetNumTrail(handle, token, &blanks);
    NlpGetContent(handle, token, &content);
    if (NlpGetString(handle, token, text, sizeof text, NLP_KIND_FILTER_ALL) != NLP_RC_OK) text[0] = '\0';
    if (kind == NLP_TOK_KIND_SENTENCE) {
        printf("sentence");
    } else {
        for (char *p = text; *p; ++p) {
            if (*p == '\n' || *p == '\r') *p = ' ';
        }
        printf("  %-8s \"%s\" class %u blanks %u", kind_name(kind), text, (unsigned)content, (unsigned)blanks);
    }
    uint16_t property = 0;
    uint16_t status = NlpGetFirstProperty(handle, token, 0, &property);
    while (status == NLP_RC_OK && property != 0) {
        uint16_t code = 0;
        uintptr_t value = 0;
        NlpGetPval(handle, property, &code, &value);
        if (code == NLP_TPROP_SENTENCE_RECORD) {
            printf(" [0x%04x]", (unsigned)code);  /* an address: not worth printing */
        } else if (code == NLP_TPROP_LAST_PART || code == NLP_TPROP_JOINED_TEXT) {
            /* A text block: the text's address (pointer-width), then its
             * 16-bit length, little-endian. */
            const unsigned char *block = (const unsigned char *)value;
            uintptr_t address = 0;
            for (size_t i = sizeof address; i-- > 0;) address = (address << 8) | block[i];
            unsigned length = block[sizeof address] | (unsigned)block[sizeof address + 1] << 8;
            printf(" [0x%04x=\"%.*s\"]", (unsigned)code, (int)length, (const char *)address);
        } else {
            printf(" [0x%04x=%lu]", (unsigned)code, (unsigned long)value);
        }
        status = NlpGetNextProperty(handle, property, 0, &property);
    }
    printf("\n");
}

/* Walks the chain the request left in its output buffer. */
static void print_chain(uint16_t handle, uint16_t first) {
    uint16_t token = first;
    while (token != 0) {
        print_token(handle, token);
        uint16_t next = 0;
        if (NlpGetNextToken(handle, token, &next) != NLP_RC_OK) break;
        token = next;
    }
}

/* ---- Dictionary modes: verify, suggest, hyphenate ---------------------- */

enum { kVerifyBatch = 500, kWordOutputSize = 1024 };
enum { kModeVerify, kModeSuggest, kModeHyphenate, kModeProof, kModeLookup, kModeInfo, kModeRelated };

/* The full path in an open record: its address, little-endian and
 * pointer-width, at NLP_OPEN_RECORD_PATH. */
static const char *open_record_path(const uint8_t *record) {
    uintptr_t address = 0;
    for (unsigned i = NLP_ADDRESS_SIZE; i-- > 0;) address = address << 8 | record[NLP_OPEN_RECORD_PATH + i];
    return (const char *)address;
}

/* The byte the session's code page (850) gives a hyphenation point. */
enum { kSoftHyphenByte = 0xF0 };

/* Reads all of standard input into a buffer of its own; 0 when memory runs out. */
static char *read_stdin(size_t *length) {
    size_t size = 8192, used = 0;
    char *buffer = malloc(size);
    while (buffer != NULL) {
        size_t n = fread(buffer + used, 1, size - used, stdin);
        used += n;
        if (n == 0) break;
        if (used == size) {
            char *bigger = realloc(buffer, size * 2);
            if (bigger == NULL) {
                free(buffer);
                return NULL;
            }
            buffer = bigger;
            size *= 2;
        }
    }
    *length = used;
    return buffer;
}

/* Joins the arguments with blanks; 0 when memory runs out. */
static char *join_args(int count, char **args, size_t *length) {
    size_t size = 1;
    for (int i = 0; i < count; ++i) size += strlen(args[i]) + 1;
    char *text = malloc(size);
    if (text == NULL) return NULL;
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text[used++] = ' ';
        size_t n = strlen(args[i]);
        memcpy(text + used, args[i], n);
        used += n;
    }
    text[used] = '\0';
    *length = used;
    return text;
}

/* Letters, digits and apostrophes make words; bytes from 0x80 up are taken
 * as letters of the session's code page, so that an accented word stays one
 * word. A hyphen belongs to a word only between two word characters. */
static int is_word_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c >= 0x80;
}

/* Finds the next word at or after *at; answers 0 at the end of the text. */
static int next_word(const char *text, size_t length, size_t *at, size_t *start, size_t *end) {
    size_t i = *at;
    while (i < length && !is_word_byte((unsigned char)text[i])) ++i;
    if (i == length) return 0;
    *start = i;
    while (i < length) {
        if (is_word_byte((unsigned char)text[i])) {
            ++i;
        } else if (text[i] == '-' && i + 1 < length && is_word_byte((unsigned char)text[i + 1])) {
            i += 2;
        } else {
            break;
        }
    }
    *end = i;
    *at = i;
    return 1;
}

/* A fresh request of the verify mode's session; the texts are code page 850. */
static void new_request(NlpRequest *request, uint16_t function, uint16_t session) {
    memset(request, 0, sizeof *request);
    request->function = function;
    request->handle = session;
    request->codePage = 850;
}

static const char *status_name(uint16_t status, char *buffer, size_t size) {
    if (status == NLP_RC_OK) return "ok";
    if (status == NLP_RC_NOT_FOUND) return "unknown";
    snprintf(buffer, size, "%u", (unsigned)status);
    return buffer;
}

/* Reports a status a word request should not have answered. */
static void report_status(const char *what, const NlpRequest *request) {
    fprintf(stderr, "%s: status %u", what, (unsigned)request->status);
    if (request->status == NLP_RC_INTERNAL) {
        fprintf(stderr, " at %s line %u", request->errorModule, (unsigned)request->errorLine);
    }
    fprintf(stderr, "\n");
}

/* Submits one word to a word operation with an output area of its own;
 * answers the request's status. */
static uint16_t submit_word(NlpRequest *request, uint16_t function, uint16_t session, uint8_t dict,
                            const NlpWordRecord *word, NlpWordRecord *record, uint8_t *output) {
    new_request(request, function, session);
    *record = *word;
    record->status = 0;
    record->kind = 0;
    request->inputForm = NLP_FORM_WORD_LIST;
    request->dictCount = 1;
    request->dicts[0] = dict;
    request->words = record;
    request->wordCount = 1;
    request->output = output;
    request->outputSize = kWordOutputSize;
    NlpEntry(request);
    return request->status;
}

/* Prints the corrections the dictionary offers for one word, after " -> ".
 * The output area holds the word as submitted, then one group per
 * dictionary: {u8 handle; u16 0; u8 elided bytes; u8 n} and n records, each
 * a length byte and the text. Answers 0 when the request answered as
 * expected. */
static int print_suggestions(uint16_t session, uint8_t dict, const NlpWordRecord *word, int most) {
    static uint8_t output[kWordOutputSize];
    NlpRequest request;
    NlpWordRecord record;
    uint16_t status = submit_word(&request, NLP_FN_SUGGEST, session, dict, word, &record, output);
    if (status == NLP_RC_NO_ENTRY) {
        printf(" -> none");
        return 0;
    }
    if (status != NLP_RC_OK) {
        printf("\n");
        report_status("suggest", &request);
        return 1;
    }
    size_t used = request.outputUsed < sizeof output ? request.outputUsed : sizeof output;
    size_t at = used > 0 ? 1u + output[0] : 0; /* past the echo */
    int printed = 0;
    while (at + 5 <= used) {
        unsigned n = output[at + 4];
        at += 5;
        for (unsigned k = 0; k < n && at < used; ++k) {
            size_t length = output[at];
            if (at + 1 + length > used) break;
            if (most == 0 || printed < most) {
                printf("%s%.*s", printed ? ", " : " -> ", (int)length, (const char *)output + at + 1);
                ++printed;
            }
            at += 1 + length;
        }
    }
    if (!printed) printf(" -> none");
    return 0;
}

/* Hyphenates one word and prints it. The output area holds one byte (0xFF
 * when every point is given) and the word as a length byte and its text,
 * with the code page's hyphen byte at each point. Answers 0 when the
 * request answered as expected. */
static int hyphenate_word(uint16_t session, uint8_t dict, const NlpWordRecord *word, unsigned long counts[3]) {
    static uint8_t output[kWordOutputSize];
    NlpRequest request;
    NlpWordRecord record;
    uint16_t status = submit_word(&request, NLP_FN_HYPHENATE, session, dict, word, &record, output);
    if (status == NLP_RC_NOT_FOUND) {
        printf("%.*s unknown\n", (int)word->length, word->text);
        ++counts[1];
        return 0;
    }
    if ((status != NLP_RC_OK && status != NLP_RC_SPELLING_CHANGED) || request.outputUsed < 2 ||
        request.outputUsed > sizeof output || 2u + output[1] > request.outputUsed) {
        report_status("hyphenate", &request);
        return 1;
    }
    size_t length = output[1];
    const uint8_t *text = output + 2;
    int breaks = 0;
    for (size_t i = 0; i < length; ++i) {
        if (output[0] == 0xFF && text[i] == kSoftHyphenByte) {
            putchar('-');
            ++breaks;
        } else {
            putchar(text[i]);
        }
    }
    printf(breaks ? "\n" : " (no breaks)\n");
    ++counts[breaks ? 0 : 2];
    return 0;
}

/* ---- Lookup modes: lookup, info, related ------------------------------- */

/* The ASCII of an EBCDIC tag of 7 bytes (letters, digits, '_'), up to its
 * first zero or blank byte. */
static void tag_text(const uint8_t *tag, char out[8]) {
    int n = 0;
    for (int i = 0; i < 7 && tag[i] != 0 && tag[i] != 0x40; ++i) {
        uint8_t e = tag[i];
        char c = '?';
        if (e >= 0xC1 && e <= 0xC9) c = (char)('A' + (e - 0xC1));
        else if (e >= 0xD1 && e <= 0xD9) c = (char)('J' + (e - 0xD1));
        else if (e >= 0xE2 && e <= 0xE9) c = (char)('S' + (e - 0xE2));
        else if (e >= 0xF0 && e <= 0xF9) c = (char)('0' + (e - 0xF0));
        else if (e == 0x6D) c = '_';
        out[n++] = c;
    }
    out[n] = '\0';
}

/* Reads n bytes at *at of a result of `used` bytes; 0 when they are not there. */
static const uint8_t *take(const uint8_t *out, size_t used, size_t *at, size_t n) {
    if (*at + n > used) return NULL;
    const uint8_t *p = out + *at;
    *at += n;
    return p;
}

/* Prints an analysis result (code 17): each record's base form, tag and values. */
static void print_analyses(const uint8_t *out, size_t used) {
    size_t at = 0;
    const uint8_t *n = take(out, used, &at, 1);
    if (n == NULL || take(out, used, &at, *n) == NULL || (n = take(out, used, &at, 1)) == NULL) return;
    unsigned records = *n;
    printf(" ->");
    for (unsigned r = 0; r < records; ++r) {
        const uint8_t *head = take(out, used, &at, 13);
        if (head == NULL) return;
        char tag[8];
        tag_text(head, tag);
        printf("%s", r > 0 ? ";" : "");
        for (unsigned f = 0; f < head[12]; ++f) {
            const uint8_t *length = take(out, used, &at, 1);
            const uint8_t *form = length != NULL ? take(out, used, &at, *length) : NULL;
            if (form == NULL) return;
            if (f == 0) printf(" %.*s", (int)*length, (const char *)form);
        }
        printf(" %s", tag);
        const uint8_t *values = take(out, used, &at, 1);
        if (values == NULL) return;
        if (*values > 0) printf(" [");
        for (unsigned v = 0; v < *values; ++v) {
            const uint8_t *value = take(out, used, &at, 4);
            if (value == NULL) return;
            printf("%s%.4s", v > 0 ? " " : "", (const char *)value);
        }
        if (*values > 0) printf("]");
    }
}

/* Prints a word-information result (code 18): each paradigm's cells. */
static void print_info(const uint8_t *out, size_t used) {
    size_t at = 0;
    const uint8_t *n = take(out, used, &at, 1);
    if (n == NULL || take(out, used, &at, *n) == NULL || (n = take(out, used, &at, 1)) == NULL) return;
    unsigned records = *n;
    printf(":");
    for (unsigned r = 0; r < records; ++r) {
        const uint8_t *head = take(out, used, &at, 13);
        if (head == NULL) return;
        char tag[8];
        tag_text(head, tag);
        printf("%s %s", r > 0 ? ";" : "", tag);
        for (unsigned c = 0; c < head[12]; ++c) {
            const uint8_t *cell = take(out, used, &at, 3);
            if (cell == NULL) return;
            printf(" %u", (unsigned)(cell[0] | cell[1] << 8));
            for (unsigned f = 0; f < cell[2]; ++f) {
                const uint8_t *length = take(out, used, &at, 1);
                const uint8_t *form = length != NULL ? take(out, used, &at, *length) : NULL;
                if (form == NULL) return;
                printf("%s%.*s", f > 0 ? "," : " ", (int)*length, (const char *)form);
            }
            const uint8_t *values = take(out, used, &at, 1);
            if (values == NULL) return;
            for (unsigned v = 0; v < *values; ++v) {
                const uint8_t *value = take(out, used, &at, 4);
                if (value == NULL) return;
                printf("%s%.4s%s", v == 0 ? " [" : " ", (const char *)value, v + 1 == *values ? "]" : "");
            }
        }
    }
}

/* Prints related-entry records (code 5): the lists of each related group,
 * groups separated by " |", annotations and comments in parentheses. */
static void print_related(const uint8_t *out, size_t used) {
    size_t at = 0;
    int groups = 0;
    printf(":");
    while (at < used) {
        const uint8_t *head = take(out, used, &at, 3);
        if (head == NULL) return;
        size_t length = (size_t)(head[1] | head[2] << 8);
        const uint8_t *payload = take(out, used, &at, length);
        if (payload == NULL) return;
        if (head[0] == 3 && groups++ > 0) printf(" |");
        if (head[0] == 7) printf(" %.*s", (int)length, (const char *)payload);
        if (head[0] == 6 && length > 0) printf(" (%.*s)", (int)length - 1, (const char *)payload + 1);
    }
}

/* Asks one lookup service about one word and prints the answer; answers 0
 * when the request answered as expected, and counts the statuses. */
static int lookup_word(uint16_t session, uint8_t dict, const NlpWordRecord *word, int mode, unsigned long counts[3]) {
    static uint8_t output[8192];
    NlpRequest request;
    NlpWordRecord record;
    const uint16_t function = mode == kModeLookup ? NLP_FN_LOOKUP : mode == kModeInfo ? NLP_FN_WORD_INFO : NLP_FN_RELATED;
    new_request(&request, function, session);
    record = *word;
    record.status = 0;
    record.kind = 0;
    request.inputForm = NLP_FORM_WORD_LIST;
    request.dictCount = 1;
    request.dicts[0] = dict;
    request.words = &record;
    request.wordCount = 1;
    request.output = output;
    request.outputSize = sizeof output;
    NlpEntry(&request);
    uint16_t status = request.status;
    printf("%.*s", (int)word->length, word->text);
    size_t used = request.outputUsed < sizeof output ? request.outputUsed : sizeof output;
    if (status == NLP_RC_OK || status == NLP_RC_FULL || status == NLP_RC_RESTRICTED) {
        if (mode == kModeLookup) print_analyses(output, used);
        else if (mode == kModeInfo) print_info(output, used);
        else print_related(output, used);
        if (status != NLP_RC_OK) printf(" (%u)", (unsigned)status);
        ++counts[0];
    } else if (status == NLP_RC_NOT_FOUND) {
        printf(" unknown");
        ++counts[1];
    } else {
        printf(" %u", (unsigned)status);
        ++counts[2];
        if (status == NLP_RC_INTERNAL) {
            printf("\n");
            report_status("lookup", &request);
            return 1;
        }
    }
    printf("\n");
    return 0;
}

/* Verifies one batch of records; answers 0 when the request answered as
 * expected, and counts the statuses. In the suggest mode each unknown word
 * is followed by its corrections. */
static int verify_batch(NlpRequest *request, NlpWordRecord *records, uint16_t count, uint8_t dict,
                        unsigned long counts[3], int mode) {
    new_request(request, NLP_FN_VERIFY, request->handle);
    request->inputForm = NLP_FORM_WORD_LIST;
    request->verifySwitch = 1;
    request->dictCount = 1;
    request->dicts[0] = dict;
    request->words = records;
    request->wordCount = count;
    NlpEntry(request);
    uint16_t status = request->status;
    if (status != NLP_RC_OK && status != NLP_RC_NOT_FOUND && status != NLP_RC_PARTIAL) {
        report_status("verify", request);
        return 1;
    }
    int failed = 0;
    for (uint16_t i = 0; i < count; ++i) {
        char number[8];
        uint16_t word = records[i].status;
        printf("%.*s %s", (int)records[i].length, records[i].text, status_name(word, number, sizeof number));
        if (mode == kModeSuggest && word == NLP_RC_NOT_FOUND &&
            print_suggestions(request->handle, dict, &records[i], 0) != 0) {
            failed = 1;
        }
        printf("\n");
        ++counts[word == NLP_RC_OK ? 0 : word == NLP_RC_NOT_FOUND ? 1 : 2];
        if (records[i].kind != 1) {
            fprintf(stderr, "verify: record %u carries no done flag\n", (unsigned)i);
            failed = 1;
        }
    }
    return failed;
}

/* ---- Proof mode ----------------------------------------------------------- */

enum { kProofOutputSize = 4096, kMaxProblems = 8192, kProofSuggestions = 5 };

/* Property codes of the result records (layouts in nlp.h). */
enum { kResultWord = 0x4005, kResultBaseForm = 0x4006 };
/* Flags of NlpProofWord: the whole of a hyphenated word or slash compound. */
enum { kWholeOfParts = 0x30 };
/* The grammatical-information mark of a dictionary (its open record's
 * marker byte): it can analyse words, so proof-reading gives base forms. */
enum { kMarkerAnalysis = 0x20 };

/* A problem copied out of the result chain. */
typedef struct {
    unsigned line, column;
    uint8_t length;
    char text[256];
    char base[256];
    uint8_t flags;
    const char *span;
} Problem;

static uintptr_t read_address(const uint8_t *p) {
    uintptr_t v = 0;
    for (size_t i = sizeof v; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

/* The line (1-based) and column of an address in the text. */
static void locate(const char *text, const char *at, unsigned *line, unsigned *column) {
    *line = 1;
    const char *start = text;
    for (const char *p = text; p < at; ++p) {
        if (*p == '\n') {
            ++*line;
            start = p + 1;
        }
    }
    *column = (unsigned)(at - start) + 1;
}

/* Words with digits are numbers, dates, times or ordinals, which the
 * result chain reports as non-words: no spelling problem. */
static int has_digit(const char *text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9') return 1;
    }
    return 0;
}

/* Copies the problems of one result chain: the words with a 0x4005 record.
 * A hyphenated word or slash compound is reported through its unknown
 * parts; when every part is a known word, the compound is accepted. */
static void collect_problems(uint16_t session, uint16_t first, const char *text, Problem *problems, size_t *count) {
    for (uint16_t token = first; token != 0 && *count < kMaxProblems;) {
        uint16_t kind = 0, property = 0, code = 0;
        uintptr_t span = 0, value = 0;
        NlpGetTokenType(session, token, &kind);
        NlpGetStringAddr(session, token, &span);
        Problem *p = &problems[*count];
        memset(p, 0, sizeof *p);
        if (kind == 9 && NlpGetFirstProperty(session, token, kResultWord, &property) == NLP_RC_OK) {
            NlpGetPval(session, property, &code, &value);
            const uint8_t *record = (const uint8_t *)value;
            p->length = record[offsetof(NlpProofWord, length)];
            p->flags = record[offsetof(NlpProofWord, flags)];
            memcpy(p->text, (const char *)read_address(record + offsetof(NlpProofWord, text)), p->length);
            p->span = (const char *)span;
            if (NlpGetFirstProperty(session, token, kResultBaseForm, &property) == NLP_RC_OK) {
                NlpGetPval(session, property, &code, &value);
                const uint8_t *base = (const uint8_t *)value;
                size_t n = base[offsetof(NlpProofBaseForm, length)];
                memcpy(p->base, (const char *)read_address(base + offsetof(NlpProofBaseForm, text)), n);
                p->base[n] = '\0';
            }
            locate(text, p->span, &p->line, &p->column);
            if ((p->flags & kWholeOfParts) == 0 && !has_digit(p->text, p->length)) ++*count;
        }
        uint16_t next = 0;
        if (NlpGetNextToken(session, token, &next) != NLP_RC_OK) break;
        token = next;
    }
}

/* Proof-reads the text and prints its problems; answers 0 when every
 * request answered as expected. */
static int proof_text(uint16_t session, uint8_t dict, int analysis, char *text, size_t length) {
    /* One text segment per line, a line-end marker segment after each. */
    size_t capacity = 2;
    for (size_t i = 0; i < length; ++i) capacity += text[i] == '\n' ? 2 : 0;
    NlpWordRecord *records = calloc(capacity, sizeof *records);
    Problem *problems = malloc(kMaxProblems * sizeof *problems);
    static uint8_t output[kProofOutputSize];
    if (records == NULL || problems == NULL) {
        free(records);
        free(problems);
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    size_t count = 0, start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\n') continue;
        if (i > start) {
            records[count].text = text + start;
            records[count].length = (uint16_t)(i - start < UINT16_MAX ? i - start : UINT16_MAX);
            records[count++].kind = 1;
        }
        if (i < length) {
            records[count].text = text + i;
            records[count].length = 1;
            records[count++].kind = 2;
        }
        start = i + 1;
    }

    size_t found = 0;
    int failed = 0, calls = 0;
    NlpRequest request;
    new_request(&request, NLP_FN_PROOF, session);
    request.languageId = 6011;
    request.inputForm = NLP_FORM_TEXT;
    request.words = records;
    request.wordCount = (uint16_t)(count < UINT16_MAX ? count : UINT16_MAX);
    request.output = output;
    request.outputSize = sizeof output;
    /* Verify first: known words make no result. The analysis list also
     * serves the tokeniser, which asks it about words hyphenated at a line
     * end; without grammatical information every word it does not know is
     * reported unknown. */
    request.proofSwitchD4 = 1;
    request.dictCount2 = 1;
    request.dicts2[0] = dict;
    request.dictCount = 1;
    request.dicts[0] = dict;
    request.proofSwitchDA = analysis ? 1 : 0;
    while (count > 0) {
        NlpEntry(&request);
        ++calls;
        if (request.status != NLP_RC_OK && request.status != NLP_RC_FULL) {
            report_status("proof", &request);
            failed = 1;
            break;
        }
        collect_problems(session, request.chainId, text, problems, &found);
        if (request.moreToCome != 1) break;
        request.continuation = 1;
    }

    for (size_t i = 0; i < found && !failed; ++i) {
        const Problem *p = &problems[i];
        printf("%u:%u %.*s", p->line, p->column, (int)p->length, p->text);
        NlpWordRecord word;
        memset(&word, 0, sizeof word);
        word.text = p->text;
        word.length = p->length;
        word.following = ' ';
        failed = print_suggestions(session, dict, &word, kProofSuggestions);
        if (p->base[0] != '\0') printf(" (base form %s)", p->base);
        printf("\n");
    }
    if (!failed) printf("-- %lu problems in %d calls\n", (unsigned long)found, calls);
    free(records);
    free(problems);
    return failed;
}

static int dictionary_main(int argc, char **argv, int mode) {
    if (argc > 2 && is_help(argv[2])) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) return usage_error("no dictionary file after", argv[1]);
    if (argv[2][0] == '-' && argv[2][1] != '\0') return usage_error("unknown option", argv[2]);
    /* A bare file name would be looked up along the search path: name the
     * current directory instead. */
    const char *given = argv[2];
    char *path = malloc(strlen(given) + 3);
    if (path == NULL) return 1;
    sprintf(path, "%s%s", strchr(given, '/') != NULL ? "" : "./", given);

    size_t length = 0;
    char *text = argc > 3 ? join_args(argc - 3, argv + 3, &length) : read_stdin(&length);
    if (text == NULL) {
        fprintf(stderr, "out of memory\n");
        free(path);
        return 1;
    }

    NlpRequest request;
    new_request(&request, NLP_FN_OPEN_SESSION, 0);
    NlpEntry(&request);
    if (request.status != NLP_RC_OK) {
        fprintf(stderr, "open session: status %u\n", (unsigned)request.status);
        free(text);
        free(path);
        return 1;
    }
    uint16_t session = request.handle;
    int failed = 0;

    /* The open record holds the address of the dictionary's full path, so
     * it is 14 bytes on a 64-bit host and 10 on a 32-bit one. */
    uint8_t record[NLP_OPEN_RECORD_SIZE];
    new_request(&request, NLP_FN_OPEN_DICT, session);
    request.fileName = path;
    request.output = record;
    request.outputSize = sizeof record;
    NlpEntry(&request);
    uint8_t dict = 0;
    if (request.status != NLP_RC_OK || request.outputUsed < NLP_OPEN_RECORD_SIZE) {
        fprintf(stderr, "open dictionary %s: status %u\n", path, (unsigned)request.status);
        failed = 1;
    } else {
        dict = record[0];
        fprintf(stderr, "opened %s as dictionary %u\n", open_record_path(record), (unsigned)dict);
    }
    if (!failed && mode == kModeProof) {
        failed = proof_text(session, dict, (record[2] & kMarkerAnalysis) != 0, text, length);
    }

    unsigned long counts[3] = {0, 0, 0};
    static NlpWordRecord records[kVerifyBatch];
    size_t at = 0, start = 0, end = 0;
    int more = !failed && mode != kModeProof;
    while (more) {
        uint16_t count = 0;
        while (count < kVerifyBatch && (more = next_word(text, length, &at, &start, &end))) {
            size_t n = end - start;
            memset(&records[count], 0, sizeof records[count]);
            records[count].text = text + start;
            records[count].length = (uint16_t)(n < UINT16_MAX ? n : UINT16_MAX);
            records[count].following = (uint8_t)(end < length ? text[end] : ' ');
            ++count;
        }
        if (count == 0) continue;
        if (mode == kModeHyphenate) {
            for (uint16_t i = 0; i < count && !failed; ++i) failed = hyphenate_word(session, dict, &records[i], counts);
        } else if (mode >= kModeLookup) {
            for (uint16_t i = 0; i < count && !failed; ++i) failed = lookup_word(session, dict, &records[i], mode, counts);
        } else {
            failed = verify_batch(&request, records, count, dict, counts, mode);
        }
        if (failed) break;
    }
    if (mode == kModeProof) {
        /* the proof mode printed its own summary */
    } else if (!failed && mode >= kModeLookup) {
        printf("-- %lu words: %lu answered, %lu unknown, %lu other\n", counts[0] + counts[1] + counts[2], counts[0],
               counts[1], counts[2]);
    } else if (!failed && mode == kModeHyphenate) {
        printf("-- %lu words: %lu hyphenated, %lu unknown, %lu without breaks\n", counts[0] + counts[1] + counts[2],
               counts[0], counts[1], counts[2]);
    } else if (!failed) {
        printf("-- %lu words: %lu ok, %lu unknown, %lu other\n", counts[0] + counts[1] + counts[2], counts[0],
               counts[1], counts[2]);
    }

    if (dict != 0) {
        new_request(&request, NLP_FN_CLOSE_DICT, session);
        request.dictCount = 1;
        request.dicts[0] = dict;
        NlpEntry(&request);
        if (request.status != NLP_RC_OK) {
            fprintf(stderr, "close dictionary: status %u\n", (unsigned)request.status);
            failed = 1;
        }
    }
    new_request(&request, NLP_FN_CLOSE_SESSION, session);
    NlpEntry(&request);
    if (request.status != NLP_RC_OK) {
        fprintf(stderr, "close session: status %u\n", (unsigned)request.status);
        failed = 1;
    }
    free(text);
    free(path);
    return failed;
}

/* ---- Tokeniser mode ---------------------------------------------------- */

int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "verify") == 0) return dictionary_main(argc, argv, kModeVerify);
    if (argc > 1 && strcmp(argv[1], "suggest") == 0) return dictionary_main(argc, argv, kModeSuggest);
    if (argc > 1 && strcmp(argv[1], "hyphenate") == 0) return dictionary_main(argc, argv, kModeHyphenate);
    if (argc > 1 && strcmp(argv[1], "proof") == 0) return dictionary_main(argc, argv, kModeProof);
    if (argc > 1 && strcmp(argv[1], "lookup") == 0) return dictionary_main(argc, argv, kModeLookup);
    if (argc > 1 && strcmp(argv[1], "info") == 0) return dictionary_main(argc, argv, kModeInfo);
    if (argc > 1 && strcmp(argv[1], "related") == 0) return dictionary_main(argc, argv, kModeRelated);
    unsigned long code = NLP_FN_TOKENIZE_FULL;
    if (argc > 1) {
        char *end = NULL;
        if (is_help(argv[1])) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (argv[1][0] == '-') return usage_error("unknown option", argv[1]);
        code = strtoul(argv[1], &end, 0);
        if (end == argv[1] || *end != '\0' ||
            (code != NLP_FN_TOKENIZE && code != NLP_FN_TOKENIZE_WORDS && code != NLP_FN_TOKENIZE_FULL)) {
            return usage_error("neither a mode nor 0x101, 0x102 or 0x103:", argv[1]);
        }
    }
    static char text[8192];
    size_t length = 0;
    if (argc > 2) {
        for (int i = 2; i < argc && length < sizeof text - 1; ++i) {
            int n = snprintf(text + length, sizeof text - length, "%s%s", i > 2 ? " " : "", argv[i]);
            if (n < 0) break;
            length += (size_t)n < sizeof text - length ? (size_t)n : sizeof text - length - 1;
        }
    } else {
        length = fread(text, 1, sizeof text - 1, stdin);
    }

    /* One text segment per line, a line-end marker segment after each. */
    static NlpWordRecord records[512];
    uint16_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= length && count < 510; ++i) {
        if (i == length || text[i] == '\n') {
            if (i > start) {
                memset(&records[count], 0, sizeof records[count]);
                records[count].text = text + start;
                records[count].length = (uint16_t)(i - start);
                records[count].kind = NLP_SEGMENT_TEXT;
                ++count;
            }
            if (i < length) {
                memset(&records[count], 0, sizeof records[count]);
                records[count].text = text + i;
                records[count].length = 1;
                records[count].kind = NLP_TOK_KIND_LINE_END;  /* a line-end marker segment */
                ++count;
            }
            start = i + 1;
        }
    }
    if (count == 0) {
        fprintf(stderr, "no text\n");
        return 1;
    }

    NlpRequest request;
    memset(&request, 0, sizeof request);
    request.function = NLP_FN_OPEN_SESSION;
    NlpEntry(&request);
    if (request.status != NLP_RC_OK) {
        fprintf(stderr, "open session: status %u\n", (unsigned)request.status);
        return 1;
    }

    static uint8_t output[kOutputSize];
    request.function = (uint16_t)code;
    request.codePage = 850;
    request.languageId = NLP_LANG_US_ENGLISH;
    request.inputForm = NLP_FORM_TEXT;
    request.words = records;
    request.wordCount = count;
    request.output = output;
    request.outputSize = sizeof output;
    request.stepLimit = kStepLimit;
    request.continuation = 0;
    int calls = 0;
    int failed = 0;
    for (;;) {
        NlpEntry(&request);
        ++calls;
        printf("-- call %d: status %u, %u sentences, more to come %u\n", calls, (unsigned)request.status,
               (unsigned)request.count, (unsigned)request.moreToCome);
        if (request.status != NLP_RC_END && request.status != NLP_RC_STEP_LIMIT && request.status != NLP_RC_FULL) {
            if (request.status == NLP_RC_INTERNAL) printf("   error at %s line %u\n", request.errorModule, (unsigned)request.errorLine);
            failed = 1;
            break;
        }
        print_chain(request.handle, request.chainId);
        if (request.moreToCome != 1) break;
        request.continuation = 1;
    }

    request.function = NLP_FN_CLOSE_SESSION;
    request.continuation = 0;
    NlpEntry(&request);
    return failed || request.status != NLP_RC_OK ? 1 : 0;
}
