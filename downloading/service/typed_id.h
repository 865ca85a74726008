#pragma once

#include <QString>

#include <optional>

enum class id_kind { playlist, song };

struct typed_id {
    id_kind kind;
    QString id;

    friend bool operator==(const typed_id &, const typed_id &) = default;
};

// The ID in an entry's text, typed into the entry of the given kind. A link of the music service
// anywhere in the text gives its id and its own kind; otherwise the text without surrounding
// spaces. Empty when what remains is not a whole ID (1 to 19 decimal digits).
std::optional<typed_id> read_typed_id(const QString &text, id_kind entry);
