// tests/storage/ExampleFile.h — the configuration file of «G=1/p/(p+2)» alone, byte for byte.
#pragma once

#include <string>

namespace qor::test {

// Gives the tests one reference text of thirteen lines, each ended by CR LF. Coefficients go by
// rising power: p*(p+2) = 0 + 2p + 1p² gives Den(0) = 0, Den(1) = 2, Den(2) = 1.
inline const std::string ExampleFile =
    "VERSION QOR :1\r\n"
    "NOMBRE DE TRANSFERTS :1\r\n"
    "TRF(1).NOM : G\r\n"
    "TRF(1).TYPE DE TRANSFERT : 1\r\n"
    "TRF(1).TYPE DE TRANSFORMATION : 1\r\n"
    "TRF(1).TECH : 1.00000000000000E+0000\r\n"
    "TRF(1).RETARD : 0.00000000000000E+0000\r\n"
    "TRF(1).ORDRE NUM : 0\r\n"
    "TRF(1).Num(0) :  1.00000000000000E+0000\r\n"
    "TRF(1).ORDRE DEN : 2\r\n"
    "TRF(1).Den(0) :  0.00000000000000E+0000\r\n"
    "TRF(1).Den(1) :  2.00000000000000E+0000\r\n"
    "TRF(1).Den(2) :  1.00000000000000E+0000\r\n";

}  // namespace qor::test
