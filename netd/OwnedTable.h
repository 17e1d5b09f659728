#pragma once

#include <string>

struct nft_ctx;

namespace netd {

/**
 * @brief One nftables table that netd owns (`flags owner`), made and removed through this
 * object's own netlink socket: only netd may change it, another tool's `nft flush ruleset`
 * leaves it, and the kernel removes it when netd's process ends.
 */
class OwnedTable
{
public:
    /** `name` is the family and the table's name (`inet tarnwick`); `what` names it in errors. */
    OwnedTable(std::string name, std::string what);
    OwnedTable(const OwnedTable &) = delete;
    OwnedTable &operator=(const OwnedTable &) = delete;
    ~OwnedTable();

    /** Makes the table with `contents` (nft commands that add to it), replacing the one held in the same transaction. */
    bool make(const std::string &contents, std::string &error);
    void remove();
    bool held() const { return m_held; }
    const std::string &name() const { return m_name; }

private:
    bool run(const std::string &commands, std::string &error);

    const std::string m_name;
    const std::string m_what;
    nft_ctx *m_context = nullptr;
    bool m_held = false;
};

} // namespace netd
