#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

// The HTTPS address of an album picture at the size a tag's cover takes: the service scales a
// picture to the size its "param" asks for. std::nullopt for anything but an http or https
// address.
std::optional<std::string> cover_address(std::string_view picture_url);

// The cover's address of a track or song: album.picUrl, or al.picUrl in the newer shape.
std::optional<std::string> read_cover_address(const boost::json::value &track);
