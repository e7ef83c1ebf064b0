/*
 * A small host program: tokenises text given on the command line or on
 * standard input and prints each sentence's tokens with their kinds,
 * texts and properties.
 *
 *   nlp_host [function-code] [text...]   (default 0x103: sentences with
 *                                         post-processing; 0x102 without)
 *
 * The output buffer is kept small on purpose: when it fills (status 76) or
 * the step limit stops a request (71), the host prints what it got and
 * continues the request (continuation flag 1) while more is to come.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nlp.h"

enum { kOutputSize = 2048, kStepLimit = 4 };

static const char *kind_name(uint16_t kind) {
    switch (kind) {
        case 1: return "text";
        case 2: return "line end";
        case 3: return "sentence";
        case 4: return "marker 4";
        case 5: return "marker 5";
        case 6: return "marker 6";
        case 8: return "shift";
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
    if (NlpGetString(handle, token, text, sizeof text, 255) != NLP_RC_OK) text[0] = '\0';
    if (kind == 3) {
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
        if (code == 0x3012) {
            printf(" [0x%04x]", (unsigned)code);  /* an address: not worth printing */
        } else if (code == 0x3009 || code == 0x300A) {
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

int main(int argc, char **argv) {
    unsigned long code = argc > 1 ? strtoul(argv[1], NULL, 0) : NLP_FN_TOKENIZE_FULL;
    if (code != NLP_FN_TOKENIZE_WORDS && code != NLP_FN_TOKENIZE_FULL) code = NLP_FN_TOKENIZE_FULL;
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
                records[count].kind = 1;
                ++count;
            }
            if (i < length) {
                memset(&records[count], 0, sizeof records[count]);
                records[count].text = text + i;
                records[count].length = 1;
                records[count].kind = 2;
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
    request.languageId = 6011;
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
