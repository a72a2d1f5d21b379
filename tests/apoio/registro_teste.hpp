// The whole content of an emulated hive as a map, so that a test compares every key and
// value a registration left with what it expects, and sees anything extra.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/registro.hpp"

namespace lirno::teste {

// Keys that hold values, by full path (as stored), each with its values in stored order.
using ConteudoDoRegistro =
    std::map<std::string, std::vector<std::pair<std::string, plataforma::ValorRegistro>>>;

ConteudoDoRegistro despejar(const plataforma::Registro& registro,
                            plataforma::Colmeia colmeia = plataforma::Colmeia::HKCU);

// A readable form of a hive's content, for failure messages.
std::string descrever(const ConteudoDoRegistro& conteudo);

}  // namespace lirno::teste
