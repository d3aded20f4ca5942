// Trusting the product's own certificate for the current user.
#pragma once

#include <string>

namespace funchelper {

// Adds the certificate in the file (DER, or PEM with a BEGIN CERTIFICATE header) to the
// current user's "Root" store, replacing an identical one; false on any failure.
bool ImportRootCertificate(const std::wstring& path);

}  // namespace funchelper
