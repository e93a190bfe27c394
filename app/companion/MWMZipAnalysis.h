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
    // "config.plist" of it afterwards. Refused: a package whose suit type is not the kind its catalogue
    // item names (an item of kind 0 names none); one that takes a built-in suit's id, replaces a file of a
    // built-in package, or redefines a built-in suit's event or image object; one whose suit (id and type)
    // another installed catalogue item has; one that writes a file whose path does not name its own suit id
    // (the first part of the path holds the id as a whole number: "icon-<id>.png", "<name>-<id>.bin",
    // "s<id>/bg.png"), or a file an installed package of another suit id wrote (a background and an
    // animation of one id may share files, which stay until the last of them is removed). The files each
    // package wrote are recorded
    // ("suit-files.json" in the companion's root folder); a new install of the same catalogue item removes
    // the files its earlier one had and it lacks.
    static bool analysisZipPath(const std::string& path, const MWSceneData& data);
    // An uninstalled package's files go: the files it wrote into the resource folder (except those a
    // built-in or another installed package has too), its record and its archive in the zip folder.
    static void removePackageFiles(uint32_t zireID);
    // Removes the staging folder an unpacking cut short (the process ended) left behind, and the temporary
    // copies of the file record a cut write left (an install removes those too).
    static void removeLeftovers();

    // The unpack limits of suit packages (tests may lower them; any thread).
    static MWZipUnpacker::Limits limits();
    static void setLimits(const MWZipUnpacker::Limits& limits);

private:
    static bool readPackage(const std::string& path, bool builtIn, uint32_t zireID, uint32_t expectedType);
};
