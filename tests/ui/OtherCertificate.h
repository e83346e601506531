// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A self-signed certificate of someone else ("CN=outro", valid until 2126),
// which never signed the test server's.
inline const char OtherCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                                       "MIIDAzCCAeugAwIBAgIUEo5zGpRheJG7kCZNb9sPhAK0x88wDQYJKoZIhvcNAQEL\n"
                                       "BQAwEDEOMAwGA1UEAwwFb3V0cm8wIBcNMjYxMjEzMTA0ODEyWhgPMjEyNjExMTkx\n"
                                       "MDQ4MTJaMBAxDjAMBgNVBAMMBW91dHJvMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8A\n"
                                       "MIIBCgKCAQEA2+hgodllpA37I6RrB8zKxgHckp1/Baxhmx06DnmRfUCeJAXc81BP\n"
                                       "NvUHd0ERo/O8SxjO5R0VVWTZsqhn/PCy3Gyl399TxjV1gnXNY/rBb7ZLPqvPfrQz\n"
                                       "LGwORThWghLpMfm8Ayg6pW8TiB3MQLGgd6uZ/7oMvJqtMhdmqUYCnTARDFIf9F1Y\n"
                                       "pbuNAXbO9Bg/8CxHd0DmPa2mj6T764Pm9MJxXOLHoC+aDWYlowxO/w9+4b+6WZlv\n"
                                       "op30ihVYvQ9jmrmd+QUfh98TfoPeeuELqRfSuBuRjQMyTtmTIa3eQQ9qWkBS65kC\n"
                                       "cJn8yWKp02rdXESeMlY6ZNrV+3qAQmqAGwIDAQABo1MwUTAdBgNVHQ4EFgQUqHyb\n"
                                       "LlNp6lF/3aKibB8PUaXoP6EwHwYDVR0jBBgwFoAUqHybLlNp6lF/3aKibB8PUaXo\n"
                                       "P6EwDwYDVR0TAQH/BAUwAwEB/zANBgkqhkiG9w0BAQsFAAOCAQEApi67uEGRUrzV\n"
                                       "P07ZrRqYoo9gao2juZ/rEg9ObzG4Q8cmVT0fqZYzYRUGjYK4FRxDK1Pge7JzVtnt\n"
                                       "lms7zRlF9jY4xbnXKo3//rLJD870+/grT1pogdDHB3v5TZ+Zhs51ZQhiibRIWMsf\n"
                                       "C7dRDrH6qKE3XtmL/KK9e6Zo2YKdZYw/uZb2M2fz88Dis9Q84vlg6+cRzUJ7dRxZ\n"
                                       "qrRv1XdF08FTutOTEYe87qB7p90qrTN1OQxXjCuJcnuPuuiUZ0EB5rXF0JuhCYiN\n"
                                       "uGPxl6HqEdTEajO7pnBRPvxmt51Mq4FJ2guI1YhyY22x7v9GiaqtPROMqT6Hlg6e\n"
                                       "KbmF77wYBQ==\n"
                                       "-----END CERTIFICATE-----\n";
