#pragma once

typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;

namespace wire {

/** What the BIOs of a method of ours do; null where they do nothing. */
struct BioFunctions
{
    int (*read)(BIO *, char *, int) = nullptr;
    int (*write)(BIO *, const char *, int) = nullptr;
    int (*puts)(BIO *, const char *) = nullptr;
    long (*control)(BIO *, int, long, void *) = nullptr;
};

/**
 * A new source-sink BIO method (`kind` adds to `BIO_TYPE_SOURCE_SINK`) whose BIOs are ready as
 * soon as made; null when OpenSSL cannot make it. Callers make each method once and keep it for
 * the process's life.
 */
BIO_METHOD *newBioMethod(int kind, const char *name, const BioFunctions &functions);

} // namespace wire
