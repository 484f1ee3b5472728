// The global settings of one run: command-line options and the settings
// file that names the input documents and the flow parameters.
#ifndef RYVO_TOOLS_SETTINGS_H
#define RYVO_TOOLS_SETTINGS_H

#include <cstdint>
#include <fstream>
#include <ostream>

#include "base/string/cstring.h"
#include "base/xml/xml.h"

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
    // Opens the output file, or makes the stream write to standard output.
    // Throws CException when the file cannot be opened or is one of the
    // input documents (which would be truncated before it is read).
    void openOutputStream();

    CString module;
    CString settingsType;
    bool optionError;
    CString settingsFile;
    std::ofstream outputStream;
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
// `module`: "Failed opening '<file>'." when it cannot be loaded, "Root
// element in file '<file>' is not of type '<module>'." otherwise. `root`
// receives the root element.
CXmlDocumentPtr loadModuleDocument(const CString &file, const CString &module, CXmlNodePtr &root);

std::ostream &printUsage(std::ostream &out);
bool initialize(int argc, char **argv);

#endif
