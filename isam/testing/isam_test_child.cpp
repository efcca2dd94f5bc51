// Helper process of the engine's two-process and crash tests.
//
//   isam_test_child hold BASE ro|ex   opens BASE, writes BASE.ready ("0" or the open's error
//                                     code), keeps the file open until BASE.release exists
//   isam_test_child rewrite BASE N    rewrites every record of BASE to a middle image, then to
//                                     its new image, then to the new image again (a no-op),
//                                     through a file layer that ends the process at call N
//                                     (0: never)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "isam/isam_file.h"
#include "isam/testing/isam_fixtures.h"
#include "platform/testing/child_process.h"
#include "platform/testing/faulty_file_layer.h"

namespace {

int Hold(const std::string& base, bool read_only) {
  std::unique_ptr<qrv::IsamFile> file;
  const qrv::IsamError error = qrv::IsamFile::Open(
      qrv::PlatformFileLayer(), base, qrv::testing::kSampleLayout,
      read_only ? qrv::IsamAccess::kReadOnly : qrv::IsamAccess::kExclusive, &file);
  if (std::FILE* ready = std::fopen((base + ".ready").c_str(), "wb")) {
    std::fprintf(ready, "%d", static_cast<int>(error));
    std::fclose(ready);
  }
  if (error != qrv::kIsamOk) return 1;
  for (int i = 0; i < 30000 && !std::filesystem::exists(base + ".release"); ++i) {
    qrv::SleepMicroseconds(1000);
  }
  return file->Close() == qrv::kIsamOk ? 0 : 1;
}

int Rewrite(const std::string& base, long fault_at) {
  qrv::FaultyFileLayer files(qrv::PlatformFileLayer(), fault_at,
                             qrv::FaultyFileLayer::Fault::kExit);
  std::unique_ptr<qrv::IsamFile> file;
  if (qrv::IsamFile::Open(files, base, qrv::testing::kSampleLayout, qrv::IsamAccess::kExclusive,
                          &file) != qrv::kIsamOk)
    return 1;
  std::vector<std::uint8_t> record(qrv::testing::kSampleLayout.record_length);
  qrv::IsamError error;
  for (error = file->First(record.data()); error == qrv::kIsamOk;
       error = file->Next(record.data())) {
    const auto key =
        static_cast<std::int16_t>(qrv::RecordKey(qrv::testing::kSampleLayout, record.data()));
    for (const auto& image : {qrv::testing::MiddleImage(key), qrv::testing::NewImage(key),
                              qrv::testing::NewImage(key)}) {
      if (file->RewriteCurrent(image.data()) != qrv::kIsamOk) return 1;
    }
  }
  if (error != qrv::kIsamNoMoreRecords) return 1;
  return file->Close() == qrv::kIsamOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
    return Hold(argv[2], std::strcmp(argv[3], "ro") == 0);
  if (argc == 4 && std::strcmp(argv[1], "rewrite") == 0)
    return Rewrite(argv[2], std::atol(argv[3]));
  std::fputs("usage: isam_test_child hold BASE ro|ex | rewrite BASE N\n", stderr);
  return 2;
}
