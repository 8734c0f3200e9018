// A fixture that runs the program's start-up against a settings file of the test's making.
#include "support/CoverFixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/Unit2.h"
#include "src/Unit3.h"
#include "src/settings_file.h"

namespace forms::test {

void CoverFixture::SetUp() {
  std::remove(SettingsFilePath().c_str());
  // A writable array, because mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/orvanta-gui-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  pictureFolder = folder;
  previousHook_ =
      SetMessageBoxHook([this](const MessageBoxRequest& request) { messages.push_back(request); });
}

void CoverFixture::TearDown() {
  application_.reset();
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  // The hook captures this fixture, so it must not outlive it. Restoring it after the application
  // is gone still records boxes shown during shutdown.
  SetMessageBoxHook(std::move(previousHook_));
  std::remove(SettingsFilePath().c_str());
  std::filesystem::remove_all(pictureFolder);
}

void CoverFixture::WriteSettings(const std::string& text) {
  // The temporary stream closes at the end of the statement, so the file is complete before
  // start-up reads it.
  std::ofstream(SettingsFilePath(), std::ios::binary) << text;
}

std::string CoverFixture::WritePicture(const std::string& name,
                                       const std::vector<std::uint8_t>& bytes) {
  const std::string path = pictureFolder + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Call after WriteSettings and WritePicture, because creating Form1 applies the settings. The
// early start has to precede Initialize to be a head start.
void CoverFixture::StartProgram(bool headStart) {
  application_ = std::make_unique<TApplication>();
  if (headStart) StartCoverEarly();
  Application->Initialize();
  Application->SetTitle("Orvanta");
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Application->CreateForm(Form3);
}

}  // namespace forms::test
