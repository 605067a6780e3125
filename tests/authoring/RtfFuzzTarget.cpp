// libFuzzer entry for the RTF reader. Built only with clang and USWS_FUZZ=ON:
//
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DUSWS_FUZZ=ON
//   cmake --build build-fuzz --target rtf_fuzz
//   build-fuzz/tests/authoring/rtf_fuzz -max_total_time=300 \
//       tests/authoring/rtf-fixtures
//
// The fixtures make a good seed corpus; libFuzzer writes new inputs it finds
// into the first directory given, so pass a scratch copy when keeping them.
#include "RtfFuzzOne.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString why;
    if (!usws::test::fuzzOne(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &why)) {
        fprintf(stderr, "%s\n", qPrintable(why));
        abort();
    }
    return 0;
}
