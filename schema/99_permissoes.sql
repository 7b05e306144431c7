-- kovra_user may read and write every table and view of the plant's schemas and use every
-- sequence; the tables behind the session-private views stay out of its reach.
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  TO kovra_user;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  TO kovra_user;
REVOKE ALL ON kovra.kovra_session_dados, kovra.clausula_in_dados,
  kovra_ven.item_pedido_lote_quarteio_tmp_dados FROM kovra_user;
-- Rights and company permissions are granted by the administrator, never by the plant users
-- themselves: kovra_user reads them (approvals, company selector) but cannot change them.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON kovra_rh.funcionario, kovra.usuario_empresa FROM kovra_user;
