// Script globals whose names the host and the scripts share outside the settings script: the
// install scripts read them by these names, so each is a contract with the scripts.
#pragma once

namespace script {

// The install folder as the install events receive it (the install script copies it into
// global_install_path in ORVSE_BeforeInstall). The silent run writes it under this name; the
// windowed run writes the global its skin's path box names in its userdata, which the
// shipped skin sets to this name.
constexpr char kInstallFolderGlobal[] = "InstallPath";

}  // namespace script
