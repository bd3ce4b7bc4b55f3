#pragma once
// Where the program's files are: Documents (saves and downloaded content), Caches, the
// bundle's "res" folder, and the Documents folder of the former install location. Each
// function returns a new String (count 0), or null where said.
#include <functional>
#include <string>

#include "runtime/String.h"

namespace midp {

class FileInputStreamIPhone;

String* GetDocumentsDirectory();
String* GetCachesDirectory();
String* GetLegacyDocumentsDirectory();
// name inside Documents.
String* GetDocumentsFilePath(String* name);
// The bundle resource "res/<name>" (through the bundle lookup, which also tries the
// language folders); null when the bundle has none.
String* GetBundleResourcePath(String* name);
// The bundle lookup of name itself; null when not found.
String* GetLocalizedResourcePath(String* name);
// The first of these that exists, or null (dir/ is path's folder and '/', L the
// language's ".lproj" folder, tried only with a language):
//   1. Documents/dir/L/name   2. Documents/path   3. bundle res/dir/L/name
//   4. bundle res/dir/name    5. dir/L/name relative to the working directory
String* FindLocalizedFile(String* path, String* language);
// An open stream on the resource in Documents, else in the bundle's "res" folder; null
// when it is in neither.
FileInputStreamIPhone* OpenResourceStream(String* name);
// An open stream on the file at path; null when it cannot be opened.
FileInputStreamIPhone* OpenFileStream(String* path);

// Tells the player once per run that a save could not be written ("Save Failed", "No
// Space", "Ok"); later calls do nothing.
void ShowSaveFailedAlert();
// How the alert is shown: the screens install a presenter; without one it is logged.
using SaveFailedAlertPresenter =
    std::function<void(const std::string& title, const std::string& message, const std::string& button)>;
void SetSaveFailedAlertPresenter(SaveFailedAlertPresenter presenter);
// Tests start a fresh run of the once-per-run flag.
void ResetSaveFailedAlertForTesting();

// The one-time move of the save files from the former install location into Documents.
class GamestatePort {
 public:
  // Copies every entry of the former Documents folder except "tc" (any case) that is not
  // already in Documents, then writes the marker "gsmoved" (a big-endian int 1). Does
  // nothing once the marker exists, or when both locations are the same folder.
  static void run();
};

}  // namespace midp
