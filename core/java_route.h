// The Java route: requests that name dictionary handles 30 to 49 are served
// by a Java virtual machine that the host runs and passes in the request
// (offset 0x08). NlpEntry offers every request of a routed function code to
// ReqRouteToVm before the Hungarian route, serves the ones it takes with
// ReqCallVm, and calls ReqDetachVm before every session close.
//
// The library never links the virtual machine: every call goes through the
// function tables of the host's JavaVM and of the thread's JNIEnv. A build
// without the JDK's jni.h (NLP_JAVA_VM undefined) keeps the filter and
// answers every request it takes with NLP_RC_VM_NO_ENV: no virtual machine
// can be reached.
#ifndef NLP_ENTRY_JAVA_ROUTE_H
#define NLP_ENTRY_JAVA_ROUTE_H

#ifdef NLP_JAVA_VM
#include <jni.h>
#endif

#include <cstddef>
#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// First and last dictionary handle of the route.
constexpr uint8_t kVmDictFirst = 30;
constexpr uint8_t kVmDictLast = 49;

// The handles a request can list.
constexpr size_t kVmMaxHandles = sizeof(NlpRequest{}.dicts);

// The call-back the route calls: a static method of this class.
constexpr const char kVmClassName[] = "com/qav/kvro/yut/YutEntryPoint";
constexpr const char kVmMethodName[] = "NlpEntry";
constexpr const char kVmMethodSignature[] = "([B[B[BZ)S";

// Bytes 4 to 7 of a dictionary file that belongs to the route.
constexpr const char kVmFileTag[] = "QAVD";

// The request array handed to the Java side: the request block as a 32-bit
// build lays it out (NlpRequest with 4-byte addresses, 311 bytes; the
// offsets are those noted beside each field in nlp.h).
constexpr size_t kVmRequestBytes = 311;

// The largest array a Java virtual machine can hold (a jsize is 32-bit).
constexpr uint64_t kVmMaxArrayBytes = 0x7FFFFFFF;

// Answers NLP_RC_OK when the route takes the request, else another code (9,
// or the file probe's 50 or 58). A suggestion naming an odd route handle and
// a native one is rewritten to name the native handle alone (answer 9).
uint16_t ReqRouteToVm(NlpRequest& request);

// The file probe of a dictionary open: NLP_RC_OK when bytes 4 to 7 of the
// file read "QAVD", 9 another tag, 58 fewer than 8 bytes, 50 cannot open.
uint16_t ReqProbeVmFile(const char* fileName);

// Serves a request the route took through the call-back; answers its status
// (NLP_RC_VM_NO_ENV without the JDK's jni.h).
uint16_t ReqCallVm(NlpRequest& request);

// Detaches the calling thread from the virtual machine when this library
// attached it. Called by NlpEntry before a session closes.
void ReqDetachVm(NlpSession& session, NlpRequest& request);
void ReqDetachVm();

// Bytes of the serialised word list of `request` (u16 length, then the text,
// for each of its word records), counted in 64 bits.
uint64_t ReqVmWordListSize(const NlpRequest& request);

// Writes the serialised word list into `buffer`, which holds at least
// ReqVmWordListSize(request) bytes.
void ReqVmSerializeWords(uint8_t* buffer, const NlpRequest& request);

#ifdef NLP_JAVA_VM
// Finds the call-back class and answers a global reference to it, or null
// (with no Java exception left pending).
jclass ReqFindVmClass(JNIEnv* env);
#endif

// Writes `request` in its 311-byte form into `out`: every field
// little-endian at its 32-bit offset; address fields as their value on
// a 32-bit build and as 0 on a wider one.
void ReqMarshalRequest(const NlpRequest& request, uint8_t out[kVmRequestBytes]);

// Writes every non-address field of the 311-byte form `in` back into
// `request`; the address fields keep the caller's values.
void ReqUnmarshalRequest(const uint8_t in[kVmRequestBytes], NlpRequest& request);

#ifdef NLP_TEST_HOOKS
// Forgets the cached class, method and virtual machine (the class reference
// is not released: the virtual machine it belonged to may be gone) and this
// thread's attach record. For tests that install another virtual machine.
void ReqResetVmForTest();
#endif

}  // namespace nlp

#endif  // NLP_ENTRY_JAVA_ROUTE_H
