// The global settings of one run: command-line options and the settings
// file that names the input documents and the flow parameters.
#ifndef RYVO_TOOLS_SETTINGS_H
#define RYVO_TOOLS_SETTINGS_H

#include <cstdint>
#include <memory>
#include <ostream>

#include "base/string/cstring.h"
#include "base/xml/xml.h"
#include "tools/output_file.h"

class SettingsBase
{
public:
    CString outputFile;
};

class Settings : public SettingsBase
{
public:
    Settings(const CString &module, const CString &settingsType);

    // Reads the options and, without an option error, the settings file.
    void init(int argc, char **argv);
    void parseCommandLine(const CStrings &args);
    void loadSettingsFile();
    // Prepares the output file, or standard output when none is named.
    // The file itself is replaced only by commitOutput, so a run that fails
    // leaves the previous file as it was. Throws CException when the file
    // is one of the input documents, is not a regular file, is a dangling
    // symbolic link or cannot be created, and when no file is named while
    // standard output was closed at start.
    void openOutputStream();
    // Where the results go: the output file's new text or standard output.
    std::ostream &getOutputStream();
    // Puts the new text of the output file in place of the old one.
    void commitOutput();

    CString module;
    CString settingsType;
    bool optionError;
    CString settingsFile;
    std::unique_ptr<OutputFile> output;
    // Standard output was closed when the run started (it now writes to
    // /dev/null): results need an output file.
    bool standardOutputClosed = false;
    bool step;
    bool html;
    uint32_t maxNrBindingsTileBindingAlgo;
    CStrings applicationGraphFiles;
    CString architectureGraphFile;
    int platformType;
};

extern Settings globalSettings;

// Throws CException when `output` names an existing file that is the same
// file as one of the input documents of the settings.
void checkOutputIsNoInput(const Settings &settings, const CString &output);

// Loads an input document and checks that its root element has the type
// `module`. A document that cannot be loaded gives "Failed opening
// '<file>'." followed, on the next line, by the XML layer's reason (file,
// line, message); a root of another type gives "Root element in file
// '<file>' is not of type '<module>'.". `root` receives the root element.
CXmlDocumentPtr loadModuleDocument(const CString &file, const CString &module, CXmlNodePtr &root);

std::ostream &printUsage(std::ostream &out);
bool initialize(int argc, char **argv);

#endif
