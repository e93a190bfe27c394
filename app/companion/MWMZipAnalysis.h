#pragma once
// MWMZipAnalysis: reads suit packages (zip archives with a "config.plist" manifest, pictures and sounds)
// into the companion's store: the suit, its objects and its events. Packages are unpacked into the one
// shared resource folder (MWUtilityClass::zireResourceFolderPath()).
//
//   MWMZipAnalysis::initZipPath(bundleZip);              // a built-in package (stamp from the table)
//   if (MWMZipAnalysis::analysisZipPath(zip, item)) ...  // a downloaded one; then the caller saves
//
// Hostile packages: the archive is checked and unpacked into a staging folder first (MWZipUnpacker's
// rules: no absolute, "..", backslash or link entries, every target inside, entry count and inflated size
// capped), and the manifest is read there; only a package whose archive and manifest header pass is moved
// into the resource folder. A refused package leaves the resource folder and the store as they were and
// logs why. Manifest paths that could leave the folder read as absent. Nothing unpacked is ever run.
//
// Thread contract: any thread (normally the serial work queue's); one package at a time under the class
// lock. Rows are made in the calling thread's context and not saved.
#include <cstdint>
#include <string>

#include "app/companion/MWZipUnpacker.h"

struct MWSceneData;

class MWMZipAnalysis {
public:
    MWMZipAnalysis() = delete;

    // Installs a built-in package; failures are only logged.
    static void initZipPath(const std::string& path);
    // Installs a downloaded package; true when a suit was stored. The resource folder keeps no
    // "config.plist" of it afterwards. Refused: a package that takes a built-in suit's id, replaces a file
    // of a built-in package, or redefines a built-in suit's event or image object.
    static bool analysisZipPath(const std::string& path, const MWSceneData& data);

    // The unpack limits of suit packages (tests may lower them; any thread).
    static MWZipUnpacker::Limits limits();
    static void setLimits(const MWZipUnpacker::Limits& limits);

private:
    static bool readPackage(const std::string& path, bool builtIn, uint32_t zireID);
};
