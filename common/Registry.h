#pragma once

#include <QObject>

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

/**
 * @brief The process-wide registry of long-lived objects (state holders and the services they
 * share), keyed by type.
 *
 * Registering runs the object's start-up step (`start()`, when it has one) before `add` returns.
 * Nothing is ever removed: registered objects live as long as the registry.
 */
class Registry
{
public:
    static Registry &instance();

    template<typename T>
    T &add(std::unique_ptr<T> object)
    {
        T &added = *object;
        if (has<T>())
            throw std::logic_error("Registry: " + typeName<T>() + " is already registered");
        m_objects.emplace(std::type_index(typeid(T)), &added);
        m_owned.emplace_back(std::move(object));
        if constexpr (requires { added.start(); })
            added.start();
        return added;
    }

    /** Throws `std::logic_error` naming the type when nothing of that type was registered. */
    template<typename T>
    T &get() const
    {
        const auto it = m_objects.find(std::type_index(typeid(T)));
        if (it == m_objects.end())
            throw std::logic_error("Registry: no " + typeName<T>() + " is registered");
        return *static_cast<T *>(it->second);
    }

    template<typename T>
    bool has() const { return m_objects.contains(std::type_index(typeid(T))); }

    /** Destroys every object, the last registered first (later objects may use earlier ones). */
    void clear();
    ~Registry() { clear(); }

private:
    template<typename T>
    static std::string typeName()
    {
        if constexpr (std::is_base_of_v<QObject, T>)
            return T::staticMetaObject.className();
        else
            return typeid(T).name();
    }

    std::unordered_map<std::type_index, void *> m_objects;
    std::vector<std::shared_ptr<void>> m_owned;
};
