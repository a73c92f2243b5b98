#pragma once
// The first DTLS element of a process generates the RSA certificate that every
// later peer connection reuses (a few hundred milliseconds). Start-up calls
// this once so the first presentation does not pay for it.

namespace quorvel {

// Returns at once; the certificate is made on a worker thread.
void warmUpDtlsCertificate();

} // namespace quorvel
