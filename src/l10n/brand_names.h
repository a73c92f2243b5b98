#pragma once
// The names that the texts use for the product and its maker, held in one place.
// They are string-literal macros so that the text tables can splice them into
// their constant texts. The web domains sit under the reserved ".example" domain.

#define QUORVEL_PRODUCT_NAME "Quorvel"
#define QUORVEL_MAKER_NAME "Tessavine"
#define QUORVEL_MAKER_COMPANY "Tessavine Corporation"
#define QUORVEL_PRODUCT_DOMAIN "quorvel.example"
#define QUORVEL_MAKER_DOMAIN "tessavine.example"
