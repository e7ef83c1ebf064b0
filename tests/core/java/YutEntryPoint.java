// The call-back class of the Java route for java_vm_test: answers a word
// list request from the arrays it receives. It writes "n:word,word," into
// the output, the number of words at request offset 0x48 and 42 at 0x119,
// and answers 73 (87 when the boolean argument is true).
package com.qav.kvro.yut;

public final class YutEntryPoint {
    private YutEntryPoint() {}

    public static short NlpEntry(byte[] request, byte[] input, byte[] output, boolean flag) {
        if (request.length != 311) return 86;
        int function = (request[0x7A] & 0xFF) | ((request[0x7B] & 0xFF) << 8);
        StringBuilder text = new StringBuilder();
        int words = 0;
        int at = 0;
        while (at + 2 <= input.length) {
            int length = (input[at] & 0xFF) | ((input[at + 1] & 0xFF) << 8);
            at += 2;
            text.append(new String(input, at, length, java.nio.charset.StandardCharsets.ISO_8859_1)).append(',');
            at += length;
            ++words;
        }
        byte[] answer = (function + ":" + words + ":" + text).getBytes(java.nio.charset.StandardCharsets.ISO_8859_1);
        System.arraycopy(answer, 0, output, 0, Math.min(answer.length, output.length));
        request[0x48] = (byte) words;
        request[0x49] = 0;
        request[0x4A] = 0;
        request[0x4B] = 0;
        request[0x119] = 42;
        return (short) (flag ? 87 : 73);
    }
}
