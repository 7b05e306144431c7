-- Objects the shipping panel relies on that the shared data model may not provide yet.

-- KOVRA.PERMISSAO_EMPRESA(company): 1 when the session's user may work for the company. The
-- ERP's routine belongs to the shared database; until it is present, every existing company is
-- allowed (the same as a plant with one access rule for all its users).
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                  WHERE n.nspname = 'kovra' AND p.proname = 'permissao_empresa') THEN
    EXECUTE $f$
      CREATE FUNCTION kovra.permissao_empresa(p_empresa numeric) RETURNS integer
        LANGUAGE sql STABLE AS
      'SELECT CASE WHEN EXISTS (SELECT 1 FROM kovra_fis.empresa e WHERE e.codigo_empresa = p_empresa)
                   THEN 1 ELSE 0 END'
    $f$;
    GRANT EXECUTE ON FUNCTION kovra.permissao_empresa(numeric) TO kovra_user;
  END IF;
END $$;
