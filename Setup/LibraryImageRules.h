#pragma once
// The decisions the program-file update takes over a library's bytes, as plain functions that open
// no file: what the image is, whether all of it is there, and whether its signer may replace ours.
#include <windows.h>

#include <string>
#include <vector>

// What the update check needs of a PE image.
struct TPeImage
{
    WORD machine = 0;
    bool dll = false;
    bool signedImage = false; // a certificate table is named
    std::vector<std::string> exports;
};

// Reads the image from all of its bytes, every offset bounded. False with the reason when the bytes
// are no PE image, or when the image is not whole: the headers' sizes disagree with each other or with
// the bytes, or a section's raw data, the export directory, the symbol table or the certificate table
// reaches past the end. A copy cut off in transfer is so told from the library it was cut from.
bool ParsePe(const std::string &bytes, TPeImage &image, std::wstring &reason);

// Whether the image names a certificate table, read from its headers alone (bytes may be only the
// beginning of the file). False when the bytes hold no PE headers.
bool PeNamesSignature(const std::string &bytes, bool &signedImage);

// Why a copy's signature refuses it, or empty when it may be taken. referenceSigner is the thumbprint
// of the signer that counts (empty: the reference is unsigned, and no signature is asked for); trust
// is the result of the copy's verification (0: valid) and copySigner its signer's thumbprint.
std::wstring SignerRefusal(const std::wstring &referenceSigner, LONG trust, const std::wstring &copySigner);
