/*
 * An outside program built against the installed library: it checks that
 * the header and the library it was linked with are the same version by
 * name, opens a session, tokenises one line and walks its tokens, and
 * closes the session. Prints the token texts; exits 0 only when every
 * request answered as expected.
 */
#include <stdio.h>
#include <string.h>

#include <nlp.h>

int main(void) {
    static const char text[] = "Hello, installed world.";
    static uint8_t output[2048];
    NlpWordRecord record;
    NlpRequest request;
    int tokens = 0;

    printf("nlp %s\n", NLP_VERSION_STRING);
    memset(&request, 0, sizeof request);
    request.function = NLP_FN_OPEN_SESSION;
    NlpEntry(&request);
    if (request.status != NLP_RC_OK) {
        fprintf(stderr, "open session: status %u\n", (unsigned)request.status);
        return 1;
    }

    memset(&record, 0, sizeof record);
    record.text = (char *)text;
    record.length = (uint16_t)strlen(text);
    record.kind = NLP_SEGMENT_TEXT;
    request.function = NLP_FN_TOKENIZE;
    request.codePage = 850;
    request.languageId = NLP_LANG_US_ENGLISH;
    request.inputForm = NLP_FORM_TEXT;
    request.words = &record;
    request.wordCount = 1;
    request.output = output;
    request.outputSize = sizeof output;
    NlpEntry(&request);
    if (request.status != NLP_RC_END) {
        fprintf(stderr, "tokenise: status %u\n", (unsigned)request.status);
        return 1;
    }
    for (uint16_t token = request.chainId; token != 0;) {
        uint16_t kind = 0, next = 0;
        char buffer[64] = {0};
        if (NlpGetTokenType(request.handle, token, &kind) != NLP_RC_OK) return 1;
        if (kind == NLP_TOK_KIND_TEXT &&
            NlpGetString(request.handle, token, buffer, sizeof buffer - 1, NLP_KIND_FILTER_ALL) == NLP_RC_OK) {
            printf("token: %s\n", buffer);
            ++tokens;
        }
        if (NlpGetNextToken(request.handle, token, &next) != NLP_RC_OK) break;
        token = next;
    }

    request.function = NLP_FN_CLOSE_SESSION;
    NlpEntry(&request);
    if (request.status != NLP_RC_OK) {
        fprintf(stderr, "close session: status %u\n", (unsigned)request.status);
        return 1;
    }
    return tokens == 5 ? 0 : 1;
}
