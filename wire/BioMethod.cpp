/*
 * Builds an OpenSSL BIO method from a set of callbacks, leaving out the null ones, and frees the
 * half-built method if any step fails.
 */
#include "BioMethod.h"

#include <openssl/bio.h>

namespace wire {
namespace {

// Runs when a BIO is created; OpenSSL refuses reads and writes on a BIO not marked as initialised.
int markReady(BIO *bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

} // namespace

BIO_METHOD *newBioMethod(int kind, const char *name, const BioFunctions &functions)
{
    BIO_METHOD *method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | kind, name);
    if (!method)
        return nullptr;
    const bool set = BIO_meth_set_create(method, markReady) == 1 && (!functions.read || BIO_meth_set_read(method, functions.read) == 1)
                     && (!functions.write || BIO_meth_set_write(method, functions.write) == 1)
                     && (!functions.puts || BIO_meth_set_puts(method, functions.puts) == 1)
                     && (!functions.control || BIO_meth_set_ctrl(method, functions.control) == 1);
    if (set)
        return method;
    BIO_meth_free(method);
    return nullptr;
}

} // namespace wire
