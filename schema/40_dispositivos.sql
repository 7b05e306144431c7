-- Devices: the routine that records the serial port on which a workstation's scale was found.

-- Records the port name found by the scale detection on the workstation's scale item.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
  p_id_parametro_balanca_item bigint, p_porta text) RETURNS void
LANGUAGE sql AS $$
  UPDATE kovra_pcp.parametro_balanca_item
     SET porta = upper(p_porta)
   WHERE id_parametro_balanca_item = p_id_parametro_balanca_item;
$$;
