/*
 * Keeps one nftables table through a single libnftables context, which has to live as long as the
 * table because the table belongs to its socket. m_held decides whether a delete is sent, so
 * remove can be called repeatedly.
 */
#include "OwnedTable.h"

#include <nftables/libnftables.h>

namespace netd {

OwnedTable::OwnedTable(std::string name, std::string what)
    : m_name(std::move(name)), m_what(std::move(what)), m_context(nft_ctx_new(NFT_CTX_DEFAULT))
{
    // Buffered output stays off stdout and stderr, and run can read the error text back.
    nft_ctx_buffer_output(m_context);
    nft_ctx_buffer_error(m_context);
}

OwnedTable::~OwnedTable()
{
    remove();
    nft_ctx_free(m_context);
}

bool OwnedTable::make(const std::string &contents, std::string &error)
{
    // One buffer is one transaction: if it fails, the former table stays in place and m_held
    // remains true for it.
    std::string commands = m_held ? "delete table " + m_name + "\n" : std::string();
    commands += "add table " + m_name + " { flags owner; }\n" + contents;
    if (!run(commands, error))
        return false;
    m_held = true;
    return true;
}

void OwnedTable::remove()
{
    std::string ignored; // a table that is already gone is what removing wants
    if (m_held)
        run("delete table " + m_name + "\n", ignored);
    m_held = false;
}

bool OwnedTable::run(const std::string &commands, std::string &error)
{
    if (nft_run_cmd_from_buffer(m_context, commands.c_str()) == 0)
        return true;
    const std::string said = nft_ctx_get_error_buffer(m_context);
    error = "cannot set " + m_what + "'s nftables table: " + said.substr(0, said.find('\n'));
    return false;
}

} // namespace netd
