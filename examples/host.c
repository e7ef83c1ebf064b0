/*
 * A small host program: opens a session, submits one request, prints the
 * status and closes the session.
 *
 *   nlp_host [function-code]     (default: 0x101, tokenise; text from the
 *                                 command line or standard input)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nlp.h"

static void submit(NlpRequest *request, const char *what) {
    NlpEntry(request);
    printf("%-22s status %u\n", what, (unsigned)request->status);
}

int main(int argc, char **argv) {
    unsigned long code = argc > 1 ? strtoul(argv[1], NULL, 0) : NLP_FN_TOKENIZE;
    static char text[4096];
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
    text[length] = '\0';

    NlpRequest request;
    memset(&request, 0, sizeof request);
    request.function = NLP_FN_OPEN_SESSION;
    submit(&request, "open session");
    if (request.status != NLP_RC_OK) return 1;
    printf("session handle %u, %u dictionary file names\n", (unsigned)request.handle,
           (unsigned)request.fileTableRows);

    static uint8_t output[16384];
    NlpWordRecord segment;
    memset(&segment, 0, sizeof segment);
    segment.text = text;
    segment.length = (uint16_t)length;
    segment.kind = 1;
    request.function = (uint16_t)code;
    request.codePage = 850;
    request.languageId = 6011;
    request.inputForm = NLP_FORM_TEXT;
    request.words = &segment;
    request.wordCount = 1;
    request.output = output;
    request.outputSize = sizeof output;
    char label[32];
    snprintf(label, sizeof label, "request 0x%lx", code);
    submit(&request, label);

    request.function = NLP_FN_CLOSE_SESSION;
    submit(&request, "close session");
    return request.status == NLP_RC_OK ? 0 : 1;
}
