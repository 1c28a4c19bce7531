#!/usr/bin/python3
"""A Modbus TCP client for the service tests, on Debian's pymodbus.

modbus_client.py PORT ir|hr|di|co ADDRESS COUNT      read input/holding registers, discrete
                                                     inputs or coils: "values V1 V2 ..."
modbus_client.py PORT wr ADDRESS VALUE [VALUE ...]   write holding register(s)
modbus_client.py PORT wc ADDRESS 0|1                 write a coil
Prints "ok" after a write, "exception N" for a Modbus exception, "error TEXT" otherwise.
Unit id 1, 127.0.0.1 only.
"""
import sys

from pymodbus.client import ModbusTcpClient
from pymodbus.pdu import ExceptionResponse


def main():
    port, command, address = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    rest = [int(v) for v in sys.argv[4:]]
    client = ModbusTcpClient("127.0.0.1", port=port, timeout=10, retries=0)
    if not client.connect():
        print("error cannot connect")
        return 1
    try:
        if command == "ir":
            r = client.read_input_registers(address, rest[0], slave=1)
        elif command == "hr":
            r = client.read_holding_registers(address, rest[0], slave=1)
        elif command == "di":
            r = client.read_discrete_inputs(address, rest[0], slave=1)
        elif command == "co":
            r = client.read_coils(address, rest[0], slave=1)
        elif command == "wr" and len(rest) == 1:
            r = client.write_register(address, rest[0], slave=1)
        elif command == "wr":
            r = client.write_registers(address, rest, slave=1)
        elif command == "wc":
            r = client.write_coil(address, bool(rest[0]), slave=1)
        else:
            print("error unknown command")
            return 2
    except Exception as e:  # a timeout or a closed connection
        print("error", str(e).replace("\n", " "))
        return 1
    finally:
        client.close()
    if isinstance(r, ExceptionResponse):
        print("exception", r.exception_code)
    elif r.isError():
        print("error", str(r).replace("\n", " "))
    elif command in ("ir", "hr"):
        print("values", *r.registers)
    elif command in ("di", "co"):
        print("values", *[int(b) for b in r.bits[: rest[0]]])
    else:
        print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
