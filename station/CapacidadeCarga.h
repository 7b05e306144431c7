#pragma once
// The truck-capacity check of the loading station, for a label about to be accepted with its
// weight (fitting a label to the order line: composition lines before the weight bounds, ordinary
// lines before the quantity decision).
//
// Call contract:
//
//     verificarCapacidadeCarga(romaneio, peso);  // returns only when the label goes on
//
// where `romaneio` is the station's manifest (the panel's current one) and `peso` the label's net
// weight in kg. With the panel's maximum-load check off it returns at once. Otherwise:
//   - no truck weighing registered for the manifest (nor for its master): refused with the
//     shipping message "ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor
//     verifique." (size 28, multi-line);
//   - no load figures or a tare not above 0: refused with "ATENÇÃO! A Tara do Veículo está com
//     valor igual a Zero!\rPor favor verifique." (size 28);
//   - loaded + weight above capacity + tolerance (PERCENTUAL_TOLERANCIA_CARGA of the company, null
//     = 0) and no release for the master's weighing: the truck-full question ("Peso da carga
//     atingiu a Capacidade do veículo"); "Liberar carga" runs the release (password, right,
//     justification, notification) and the label goes on only when the load is then released;
//     "Voltar", or a release that did not happen, refuses without a further message;
//   - otherwise it returns.
// A refusal ends the reading as every refusal does (the reading's transaction rolled back before
// the message, then a silent abort). A release made here stands (autocommit connection), also when
// the reading or the client-controlled flow that asked for it is rolled back afterwards.
#include <QString>

#include "foundation/Decimal.h"
#include "panel/CargaMaxima.h"

namespace kovra {

// The whole check with an explicit switch (the panel's `utilizaValidacaoCapacidadeCarga`, copied
// into the station's state as `abertura.utilizaValidacaoCapacidadeCarga`).
void verificarCapacidadeCarga(qint64 romaneio, const Decimal& peso, bool utilizaValidacaoCapacidadeCarga);
// The same, with the switch read from the panel (F_ExpedicaoNovo); off without a panel.
void verificarCapacidadeCarga(qint64 romaneio, const Decimal& peso);

}  // namespace kovra
